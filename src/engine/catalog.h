#pragma once

#include "dialogservice.h"
#include "filepath.h"
#include "indexstore.h"

#include <QList>
#include <QString>

#include <stdexcept>
#include <utility>

class CatalogFile;
struct ScanOptions;
struct ScanReport;

// A scan option outside 1000..32767; what() names the option ("nLineMaxSize", "nRefreshRate").
class OptionsExceededException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One catalog of the list: its file, whether it is ticked and whether it could be opened when it
// was last searched. The scan options are shared by all catalogs; the search itself is the run's
// (SearchRun), which reports what the user is told here.
class Catalog
{
public:
    Catalog(const QString& name, const FilePath& path);

    // The scan options every catalog is read with.
    static ScanOptions scanOptions();
    static IndexSettings indexSettings();

    const QString& getName() const { return m_name; }
    const FilePath& getPath() const { return m_path; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    bool isOpenable() const { return m_openable; }
    void setOpenable(bool openable) { m_openable = openable; }
    qint64 getFileSize() const { return m_fileSize; }
    // The last search of it read only the blocks its index left to read.
    bool searchedThroughIndex() const { return m_searchedThroughIndex; }
    void setSearchedThroughIndex(bool through) { m_searchedThroughIndex = through; }

    void view() const;
    void explore() const;

    // What the user is told of a catalog named name after its search (empty: nothing to tell).
    static QString openErrorMessage(const QString& name, const CatalogFile& file);
    static QString refusedMessage(const QString& name, const QString& reason);
    using Message = std::pair<QString, MessageIcon>;
    static QList<Message> scanMessages(const QString& name, const ScanReport& report);
    // A large catalog read whole (at scanPath, open as fd) gets its index made after the search, in
    // the background, for the next one. Any thread.
    static void afterScan(const FilePath& scanPath, int fd, const ScanReport& report);

    static int maxLineLength() { return s_maxLineLength; }
    static int refreshRate() { return s_refreshRate; }
    static int lineDelimiter() { return s_lineDelimiter; }
    static void setMaxLineLength(int value);
    static void setRefreshRate(int value);
    static void setLineDelimiter(int code) { s_lineDelimiter = code; }
    // "Index catalogs for faster repeated searches": a large catalog gets an index after its search
    // (made in the background), and later searches read only the parts of it that can match.
    static bool indexing() { return s_indexing; }
    static void setIndexing(bool on) { s_indexing = on; }
    // How small a catalog is left unindexed, how long a changed one waits, and how its index is cut
    // (the defaults suit real catalogs; tests make small ones indexable at once).
    static void setIndexTuning(qint64 smallestCatalog, qint64 settleNanoseconds, const IndexLayout& layout);
    // Waits until the indexes queued after searches are made.
    static void waitForIndexBuilds();

private:
    QString m_name;
    FilePath m_path;
    bool m_selected = false;
    bool m_openable = true;
    bool m_searchedThroughIndex = false;
    qint64 m_fileSize = 0;

    static inline int s_maxLineLength = 2048;
    static inline int s_refreshRate = 2000;
    static inline int s_lineDelimiter = 10;
    static inline bool s_indexing = true;
    static inline IndexSettings s_indexTuning;
};
