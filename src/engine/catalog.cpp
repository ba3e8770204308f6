#include "catalog.h"

#include "catalogfile.h"
#include "catalogscan.h"
#include "common.h"
#include "conversioncache.h"
#include "conversionfeedback.h"
#include "dialogservice.h"
#include "indexbuildqueue.h"
#include "keywordmanager.h"
#include "pricerangesink.h"
#include "scansink.h"
#include "tolvaneexception.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>

#include <climits>
#include <cstring>
#include <sys/stat.h>

namespace {

// The indexes of searched catalogs are made here, in the background, one after another.
IndexBuildQueue& indexBuilds()
{
    // Each index written counts towards the cache folder's limit.
    static IndexBuildQueue queue([](const QString& indexPath) { ConversionCache::trim(indexPath); });
    return queue;
}

// QProgressBar counts in int; a file over 2 GiB is shown in coarser steps.
int progressShift(qint64 size)
{
    int shift = 0;
    while ((size >> shift) > INT_MAX)
        ++shift;
    return shift;
}

// Receives the scan's matches into the catalog's results, and at every refresh and pulse lets the
// window handle its events (that is how Abort is reached) and moves the progress bar.
class CatalogScanSink final : public ScanSink
{
public:
    CatalogScanSink(Results& results, std::deque<qint64>& lineNumbers, QProgressBar* bar, qint64 fileSize)
        : m_results(results), m_lineNumbers(lineNumbers), m_bar(bar), m_shift(progressShift(fileSize)),
          m_size(fileSize)
    {
        if (m_bar) {
            m_bar->setMaximum(int(fileSize >> m_shift));
            m_bar->setValue(0);
        }
    }

    void match(QByteArrayView record, qint64 recordNumber) override
    {
        m_results.add(record);
        m_lineNumbers.push_back(recordNumber);
    }

    bool refresh(qint64, qint64 bytePosition) override { return poll(bytePosition); }
    // Between refresh points when they are far apart in time (long records, costly synonyms, a line
    // with no end): the window stays live and Abort is taken all the same.
    bool pulse(qint64, qint64 bytePosition) override { return poll(bytePosition); }

private:
    static constexpr qint64 EventIntervalMs = 15;

    bool poll(qint64 bytePosition)
    {
        // Handling events and repainting the bar cost about as much as scanning a few thousand
        // records: both are done at the first refresh (a click made before the scan began counts at
        // once) and then only as often as a person can notice. The abort flag itself is read at every
        // refresh.
        if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= EventIntervalMs) {
            QCoreApplication::processEvents();
            // QProgressBar repaints at once, and only when the change is visible.
            if (m_bar)
                m_bar->setValue(int(std::min(bytePosition, m_size) >> m_shift));
            m_sinceEvents.start();
        }
        return !Catalog::abortRequested;
    }

    Results& m_results;
    std::deque<qint64>& m_lineNumbers;
    QProgressBar* m_bar;
    QElapsedTimer m_sinceEvents;
    int m_shift;
    qint64 m_size;
};

} // namespace

Catalog::Catalog(const QString& name, const FilePath& path) : m_name(name), m_path(path), m_results(name)
{
    struct stat status;
    m_fileSize =
        ::stat(path.bytes().constData(), &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : 0;
}

void Catalog::setMaxLineLength(int value)
{
    if (value > 32767 || value < 1000)
        throw OptionsExceededException("nLineMaxSize");
    s_maxLineLength = value;
}

void Catalog::setRefreshRate(int value)
{
    if (value > 32767 || value < 1000)
        throw OptionsExceededException("nRefreshRate");
    s_refreshRate = value;
}

void Catalog::setPriceRange(const PriceRange& range, const PriceEngine& engine)
{
    s_priceRange = range;
    s_priceEngine = engine;
}

// What one scan of the catalog keeps from its begin to its end.
struct Catalog::ActiveScan
{
    ActiveScan(Results& results, std::deque<qint64>& lines, QProgressBar* bar, qint64 size)
        : sink(results, lines, bar, size), inRange(sink, s_priceRange, s_priceEngine)
    {
    }

    ScanSink& target() { return s_priceRange.isSet() ? static_cast<ScanSink&>(inRange) : sink; }

    CatalogScanSink sink;
    PriceRangeSink inRange;
};

qint64 Catalog::scan()
{
    const FilePath scanPath = prepareScan();
    const CatalogFile file(scanPath);
    if (!file.isOpen())
        throw CatalogOpenError(unopened(file));
    QElapsedTimer timer;
    timer.start();
    IndexStore indexes(indexSettings());
    const ScanReport report =
        indexes.scan(scanPath, file, scanOptions(), KeywordManager::controls().expressionSlots,
                     beginScan(scanPath, file));
    return finishScan(file, report, std::chrono::nanoseconds(timer.nsecsElapsed()),
                      indexes.lastScanIndexed());
}

FilePath Catalog::prepareScan()
{
    // A workbook, PDF or compressed catalog is searched in its text, converted now or before.
    try {
        const CatalogSource source = ConversionFeedback::resolve(m_name, m_path);
        m_converted = source.converted();
    } catch (const CatalogOpenError&) {
        m_openable = false;
        throw;
    }
    return m_converted ? FilePath(m_converted->textPath) : m_path;
}

QString Catalog::unopened(const CatalogFile& file)
{
    m_openable = false;
    return openErrorMessage(file);
}

ScanOptions Catalog::scanOptions()
{
    ScanOptions options;
    options.maxLineLength = s_maxLineLength;
    options.refreshRate = s_refreshRate;
    options.lineDelimiter = s_lineDelimiter;
    return options;
}

ScanSink& Catalog::beginScan(const FilePath& scanPath, const CatalogFile& file)
{
    m_openable = true;
    m_results.clear();
    m_results.captureSearchInfo();
    m_lineNumbers.clear();
    m_scanPath = scanPath;
    m_stamp = CatalogStamp::ofOpenFile(scanPath, file.handle(), scanOptions());
    m_active = std::make_shared<ActiveScan>(m_results, m_lineNumbers, s_progressBar,
                                            std::max(m_fileSize, file.size()));
    return m_active->target();
}

qint64 Catalog::finishScan(const CatalogFile& file, const ScanReport& report,
                           std::chrono::nanoseconds searchTime, bool throughIndex)
{
    m_active.reset();
    m_searchTime = searchTime;
    m_searchedThroughIndex = throughIndex;
    // A large catalog read whole gets its index made after the search, for the next one.
    const ScanOptions options = scanOptions();
    IndexStore indexes(indexSettings());
    if (s_indexing && !report.aborted && !report.readError && !report.catalogChanged &&
        indexes.wantsIndex(m_scanPath, file.handle(), options))
        indexBuilds().add(m_scanPath, options, indexes);
    m_recordCount = report.recordCount;
    if (s_progressBar)
        s_progressBar->setValue(0);

    if (report.aborted || abortRequested) {
        abortRequested = false;
        m_lineNumbers.clear(); // the grid takes no rows of an aborted scan, so no lines either
        throw TolvaneException(ErrorKind::SearchAborted);
    }
    if (report.readError != 0)
        reportReadError(report.readError, report.recordCount);
    if (report.catalogChanged)
        reportChangedWhileRead(report.recordCount);
    if (report.overLongLine > 0)
        reportOverLongLine(report.overLongLine);
    if (report.untestableCount > 0)
        reportUntestable(report);
    return m_recordCount;
}

void Catalog::setIndexTuning(qint64 smallestCatalog, qint64 settleNanoseconds, const IndexLayout& layout)
{
    s_indexTuning.smallestCatalog = smallestCatalog;
    s_indexTuning.settleNanoseconds = settleNanoseconds;
    s_indexTuning.layout = layout;
}

void Catalog::waitForIndexBuilds()
{
    indexBuilds().waitUntilIdle();
}

IndexSettings Catalog::indexSettings()
{
    IndexSettings settings = s_indexTuning;
    settings.folder = ConversionCache::folder();
    settings.use = s_indexing;
    return settings;
}

QString Catalog::openErrorMessage(const CatalogFile& file) const
{
    // A pipe or a device is named as such: the user can see why it will never open as a catalog.
    const QString why =
        file.problem() == CatalogFile::Problem::NotRegularFile
            ? QStringLiteral("It is %1, not a regular file, so it cannot be searched.\n").arg(file.kind())
            : QString();
    return QStringLiteral("Unable to open catalog file: '") + m_name + QStringLiteral("'\n") + why +
           QStringLiteral("Tolvane has de-selected this file in the catalog list to avoid repeated failure");
}

void Catalog::reportOverLongLine(qint64 lineNumber) const
{
    ShowMessage(
        QStringLiteral("The number of characters in line number ") + QString::number(lineNumber) +
            QStringLiteral(" of the file '") + m_name +
            QStringLiteral("'\nexceeded the 'Maximum Line Length' option.") +
            QStringLiteral("\nUse the menu 'Tools | Options' to change this value to a larger number"),
        ApplicationTitle(), MessageIcon::Information);
}

void Catalog::reportReadError(int error, qint64 recordCount) const
{
    ShowMessage(
        QStringLiteral("A read error (%1) stopped the search of the file '%2' after record number %3.\n"
                       "The rest of the file was not searched; the matches found before the error remain "
                       "in the 'Results Grid'.")
            .arg(QString::fromLocal8Bit(std::strerror(error)), m_name, QString::number(recordCount)),
        ApplicationTitle(), MessageIcon::Warning);
}

void Catalog::reportChangedWhileRead(qint64 recordCount) const
{
    ShowMessage(
        QStringLiteral("The file '%1' changed while it was searched (it was cut short or written to).\n"
                       "The search of it is incomplete: it was read as it was when the search began, "
                       "as far as it still could be, up to record number %2. The matches found before "
                       "remain in the 'Results Grid'.")
            .arg(m_name, QString::number(recordCount)),
        ApplicationTitle(), MessageIcon::Warning);
}

void Catalog::reportUntestable(const ScanReport& report) const
{
    // Keywords alone are always decided; only an expression of its own can need too much work.
    const QString cause =
        report.untestableBySynonyms ? QStringLiteral(" (a synonym may be the cause)") : QString();
    ShowMessage(QStringLiteral("%1 record(s) of the file '%2' could not be tested against the keywords: the "
                               "expression needs too much work on them%3.\n"
                               "They were counted as not matching. The first is line number %4.")
                    .arg(FormatCount(report.untestableCount), m_name, cause,
                         QString::number(report.firstUntestableRecord)),
                ApplicationTitle(), MessageIcon::Information);
}

void Catalog::view() const
{
    OpenInShell(m_path, false);
}

void Catalog::explore() const
{
    OpenInShell(m_path.folder(), true);
}
