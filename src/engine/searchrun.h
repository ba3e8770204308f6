#pragma once

#include "catalogscan.h"
#include "filepath.h"
#include "indexstore.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>

class CatalogSource;
struct CatalogOutcome;
class RegularExpression;
class SearchRunClient;

// One search over a list of catalogs, the same for the window and tolvane-search. The catalogs are
// visited in the order given (the callers give byte order of the names); a workbook, PDF or
// compressed catalog is converted to text in its turn, after every catalog before it was reported,
// so a long conversion holds none of them back, and its time counts as the catalog's. Text
// catalogs in a row are read on every core at once (MultiScan) and reported in order. Abort, from
// any thread, stops the run between catalogs, inside a scan at its next refresh, and inside a
// conversion. No widgets: the run reports through its client, on the thread that runs it.
class SearchRun final
{
public:
    struct Entry
    {
        QString name;
        FilePath path;
    };

    SearchRun(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
              const IndexSettings& indexing);

    // A catalog large enough to gain gets its index made before it is read (tolvane-search --index).
    void setBuildIndexes(bool on) { m_buildIndexes = on; }
    // Each conversion waits this long before it starts, Abort heard all the while: tests see a
    // conversion that takes its time.
    void setConversionDelay(std::chrono::milliseconds delay) { m_conversionDelay = delay; }

    // Searches catalogs in the order given; true when the user aborted before all were done.
    bool run(const QList<Entry>& catalogs, SearchRunClient& client);
    // Any thread; the run stops as soon as it can.
    void abort() { m_abort = true; }
    bool abortRequested() const { return m_abort; }

    // The catalogs in byte order of their file names; equal names keep their order.
    static QList<Entry> inNameOrder(const QList<FilePath>& paths);

private:
    class Segment;
    struct Pending
    {
        QList<int> indexes;
        QList<FilePath> scanPaths;
        QList<CatalogSource> sources;
    };

    CatalogSource resolve(int index, const Entry& entry, SearchRunClient& client);
    bool waitBeforeConversion(int index, SearchRunClient& client);
    // Reads the catalogs waiting to be read and reports them; false when the run is to stop.
    bool readPending(Pending& pending, SearchRunClient& client);
    void report(int index, CatalogOutcome& outcome, SearchRunClient& client);

    ScanOptions m_options;
    std::array<RegularExpression*, 3> m_slots;
    IndexStore m_indexes;
    bool m_buildIndexes = false;
    std::chrono::milliseconds m_conversionDelay{0};
    std::atomic<bool> m_abort{false};
    QElapsedTimer m_sinceMark; // since the last catalog was done with
    int m_reported = 0;
    bool m_cut = false; // a catalog was aborted in the middle
};
