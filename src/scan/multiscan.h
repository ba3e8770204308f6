#pragma once

#include "catalogscan.h"
#include "filepath.h"
#include "matchfilter.h"

#include <QList>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CatalogFile;
class LargeCatalogScanner;
class RegularExpression;
class ScanSink;

// Who a scan of a list of catalogs reports to. Every call comes on the thread that runs the scan,
// catalog after catalog in list order, exactly as if the catalogs were read one after another.
class CatalogListClient
{
public:
    virtual ~CatalogListClient();

    // Catalog index could not be opened; file says why. Nothing else of it follows.
    virtual void unopened(int index, const CatalogFile& file) = 0;
    // Catalog index, open as file, is next: the sink for its matches, refreshes and pulses.
    virtual ScanSink& begin(int index, const CatalogFile& file) = 0;
    // The catalog's scan ended with report. False ends the run: no later catalog is begun.
    virtual bool end(int index, const ScanReport& report) = 0;

    // What every sink begin gives does with the matches (ScanSink::wantsRecords, matchFilter), so
    // that the catalogs read ahead on other threads hand over only what it needs.
    virtual bool wantsRecords() const;
    virtual std::unique_ptr<MatchFilter> matchFilter() const;
};

// Scans a list of catalogs on every core at once. The calling thread walks the list in order; other
// threads read the catalogs ahead of it, each with copies of the expressions made once for the run,
// and hand their matches over (PartitionBuffer) to be reported when the walk reaches them. The
// client sees what scanning one catalog after another gives: the same matches with the same
// numbers, refreshes at the same record counts, the same reports. A catalog large enough for a split
// scan is left to the calling thread, which reads it on every core (ScanCatalog).
class MultiScan final
{
public:
    MultiScan(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots);
    ~MultiScan();
    MultiScan(const MultiScan&) = delete;
    MultiScan& operator=(const MultiScan&) = delete;

    void run(const QList<FilePath>& paths, CatalogListClient& client);
    // Reads the catalogs left to the calling thread (those large enough to be split) through
    // scanner instead of ScanCatalog; nullptr: ScanCatalog.
    void setLargeCatalogScanner(LargeCatalogScanner* scanner) { m_large = scanner; }

private:
    struct Slot;
    struct Reader;

    void startReaders(CatalogListClient& client);
    void stopReaders();
    void read(Reader& reader);
    std::pair<int, int> claimAhead();
    int claimNext();
    void readWhileWaiting(const Slot& head);
    void wait(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready);
    void scanAhead(Reader& reader, int index);
    void reportOne(int index, CatalogListClient& client, bool* goOn);

    ScanOptions m_options;
    std::array<RegularExpression*, 3> m_slots;
    QList<FilePath> m_paths; // read with at() alone: threads share it, and operator[] detaches
    std::vector<std::unique_ptr<Slot>> m_catalogs;
    std::vector<std::unique_ptr<Reader>> m_readers;
    std::unique_ptr<Reader> m_own; // the calling thread's reading ahead, while there are readers

    int m_reach = 1;           // how many catalogs from the one being reported may be read
    qsizetype m_capacity = 0;  // what the catalog read ahead may hold of matches not yet reported
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_head = 0;        // the catalog the calling thread reports
    int m_nextFree = 0;    // no catalog before it is unclaimed
    bool m_stop = false;   // under m_mutex, for the readers' waits
    int m_waiting = 0;     // threads waiting on m_changed: no wake-up is sent when none waits
    std::atomic<bool> m_stopScans{false}; // the read-ahead scans stop at their next refresh
    LargeCatalogScanner* m_large = nullptr;
};
