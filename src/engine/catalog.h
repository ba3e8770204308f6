#pragma once

#include "catalogstamp.h"
#include "filepath.h"
#include "indexstore.h"
#include "pricerange.h"
#include "results.h"

#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <utility>

class CatalogFile;
class ConvertedCatalog;
class ScanSink;
struct ScanOptions;
struct ScanReport;

class QProgressBar;

// A scan option outside 1000..32767; what() names the option ("nLineMaxSize", "nRefreshRate").
class OptionsExceededException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A catalog file that could not be opened for a scan; message() is the text shown to the user.
class CatalogOpenError
{
public:
    explicit CatalogOpenError(QString message) : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// One catalog of the list: its file, whether it is ticked and could be opened, and its scan. The
// scan options are shared by all catalogs.
class Catalog
{
public:
    Catalog(const QString& name, const FilePath& path);

    // Reads every record, keeps the matches in results() and returns the number of records read.
    // Throws CatalogOpenError when the file cannot be opened or is no regular file and
    // TolvaneException(SearchAborted) when the user aborted.
    qint64 scan();

    // scan() in its steps, for a run that reads many catalogs at once (MultiScan), which opens and
    // reads the file itself:
    // - the file to read: the catalog's own, or its text when it is a workbook, PDF or compressed
    //   file (converted now, unless its text is in the cache); throws CatalogOpenError when it
    //   cannot be converted;
    FilePath prepareScan();
    // - the file could not be opened: the message for the user;
    QString unopened(const CatalogFile& file);
    // - the file open at scanPath is read next: the sink for its matches, refreshes and pulses;
    ScanSink& beginScan(const FilePath& scanPath, const CatalogFile& file);
    // - it was read (in searchTime, through its index or not): reports what the scan met, returns
    //   the records read, and throws TolvaneException(SearchAborted) when the user aborted.
    qint64 finishScan(const CatalogFile& file, const ScanReport& report, std::chrono::nanoseconds searchTime,
                      bool throughIndex);
    // The scan options every catalog is read with.
    static ScanOptions scanOptions();
    static IndexSettings indexSettings();

    const QString& getName() const { return m_name; }
    const FilePath& getPath() const { return m_path; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    bool isOpenable() const { return m_openable; }
    qint64 getFileSize() const { return m_fileSize; }
    qint64 getRecordCount() const { return m_recordCount; }
    std::chrono::nanoseconds getSearchTime() const { return m_searchTime; }
    const Results& results() const { return m_results; }
    const RecordList& resultLines() const { return m_results.getLines(); }
    // The file as it was at the last scan, and the line of each of its matches (taken once, by the
    // grid, so the numbers are held only there).
    const CatalogStamp& stamp() const { return m_stamp; }
    std::deque<qint64> takeLineNumbers() { return std::exchange(m_lineNumbers, {}); }
    // A workbook, PDF or compressed catalog as searched at the last scan: its text and sections
    // (null for a text catalog, which is searched as it is).
    const std::shared_ptr<const ConvertedCatalog>& converted() const { return m_converted; }

    void view() const;
    void explore() const;

    static int maxLineLength() { return s_maxLineLength; }
    static int refreshRate() { return s_refreshRate; }
    static int lineDelimiter() { return s_lineDelimiter; }
    static void setMaxLineLength(int value);
    static void setRefreshRate(int value);
    static void setLineDelimiter(int code) { s_lineDelimiter = code; }
    static void setProgressBar(QProgressBar* bar) { s_progressBar = bar; }
    // "Index catalogs for faster repeated searches": a large catalog gets an index after its search
    // (made in the background), and later searches read only the parts of it that can match.
    static bool indexing() { return s_indexing; }
    static void setIndexing(bool on) { s_indexing = on; }
    // How small a catalog is left unindexed, how long a changed one waits, and how its index is cut
    // (the defaults suit real catalogs; tests make small ones indexable at once).
    static void setIndexTuning(qint64 smallestCatalog, qint64 settleNanoseconds, const IndexLayout& layout);
    // Waits until the indexes queued after searches are made.
    static void waitForIndexBuilds();
    // The last scan read only the blocks its index left to read.
    bool searchedThroughIndex() const { return m_searchedThroughIndex; }
    // The price range every scan keeps to (none set: every keyword match is kept), and the engine
    // that finds a record's price for it.
    static void setPriceRange(const PriceRange& range, const PriceEngine& engine);
    static QProgressBar* progressBar() { return s_progressBar; }

    // Set by the Abort button; the running scan stops at its next refresh and resets it.
    static inline bool abortRequested = false;

private:
    QString openErrorMessage(const CatalogFile& file) const;
    void reportReadError(int error, qint64 recordCount) const;
    void reportChangedWhileRead(qint64 recordCount) const;
    void reportOverLongLine(qint64 lineNumber) const;
    void reportUntestable(const ScanReport& report) const;

    struct ActiveScan;

    QString m_name;
    FilePath m_path;
    bool m_selected = false;
    bool m_openable = true;
    qint64 m_fileSize = 0;
    qint64 m_recordCount = 0;
    std::chrono::nanoseconds m_searchTime{0};
    bool m_searchedThroughIndex = false;
    Results m_results;
    CatalogStamp m_stamp;
    std::deque<qint64> m_lineNumbers;
    std::shared_ptr<const ConvertedCatalog> m_converted;
    FilePath m_scanPath;                  // what the last scan read
    std::shared_ptr<ActiveScan> m_active; // between beginScan() and finishScan()

    static inline int s_maxLineLength = 2048;
    static inline int s_refreshRate = 2000;
    static inline int s_lineDelimiter = 10;
    static inline QProgressBar* s_progressBar = nullptr;
    static inline bool s_indexing = true;
    static inline IndexSettings s_indexTuning;
    static inline PriceRange s_priceRange;
    static inline PriceEngine s_priceEngine{QLocale()};
};
