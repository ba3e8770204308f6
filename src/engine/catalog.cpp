#include "catalog.h"

#include "catalogfile.h"
#include "catalogscan.h"
#include "common.h"
#include "conversioncache.h"
#include "indexbuildqueue.h"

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

} // namespace

Catalog::Catalog(const QString& name, const FilePath& path) : m_name(name), m_path(path)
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

ScanOptions Catalog::scanOptions()
{
    ScanOptions options;
    options.maxLineLength = s_maxLineLength;
    options.refreshRate = s_refreshRate;
    options.lineDelimiter = s_lineDelimiter;
    return options;
}

void Catalog::afterScan(const FilePath& scanPath, int fd, const ScanReport& report)
{
    const ScanOptions options = scanOptions();
    IndexStore indexes(indexSettings());
    if (s_indexing && !report.aborted && !report.readError && !report.catalogChanged &&
        indexes.wantsIndex(scanPath, fd, options))
        indexBuilds().add(scanPath, options, indexes);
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

QString Catalog::openErrorMessage(const QString& name, const CatalogFile& file)
{
    // A pipe or a device is named as such: the user can see why it will never open as a catalog.
    const QString why =
        file.problem() == CatalogFile::Problem::NotRegularFile
            ? QStringLiteral("It is %1, not a regular file, so it cannot be searched.\n").arg(file.kind())
            : QString();
    return QStringLiteral("Unable to open catalog file: '") + name + QStringLiteral("'\n") + why +
           QStringLiteral("Tolvane has de-selected this file in the catalog list to avoid repeated failure");
}

QString Catalog::refusedMessage(const QString& name, const QString& reason)
{
    return QStringLiteral("Unable to open catalog file: '%1'\n%2\nTolvane has de-selected this "
                          "file in the catalog list to avoid repeated failure")
        .arg(name, reason);
}

QList<Catalog::Message> Catalog::scanMessages(const QString& name, const ScanReport& report)
{
    QList<Message> messages;
    if (report.readError != 0)
        messages.append(
            {QStringLiteral(
                 "A read error (%1) stopped the search of the file '%2' after record number %3.\n"
                 "The rest of the file was not searched; the matches found before the error remain "
                 "in the 'Results Grid'.")
                 .arg(QString::fromLocal8Bit(std::strerror(report.readError)), name,
                      QString::number(report.recordCount)),
             MessageIcon::Warning});
    if (report.catalogChanged)
        messages.append(
            {QStringLiteral("The file '%1' changed while it was searched (it was cut short or written to).\n"
                            "The search of it is incomplete: it was read as it was when the search began, "
                            "as far as it still could be, up to record number %2. The matches found before "
                            "remain in the 'Results Grid'.")
                 .arg(name, QString::number(report.recordCount)),
             MessageIcon::Warning});
    if (report.overLongLine > 0)
        messages.append(
            {QStringLiteral("The number of characters in line number ") +
                 QString::number(report.overLongLine) + QStringLiteral(" of the file '") + name +
                 QStringLiteral("'\nexceeded the 'Maximum Line Length' option.") +
                 QStringLiteral("\nUse the menu 'Tools | Options' to change this value to a larger number"),
             MessageIcon::Information});
    if (report.untestableCount > 0) {
        // Keywords alone are always decided; only an expression of its own can need too much work.
        const QString cause =
            report.untestableBySynonyms ? QStringLiteral(" (a synonym may be the cause)") : QString();
        messages.append(
            {QStringLiteral("%1 record(s) of the file '%2' could not be tested against the keywords: the "
                            "expression needs too much work on them%3.\n"
                            "They were counted as not matching. The first is line number %4.")
                 .arg(FormatCount(report.untestableCount), name, cause,
                      QString::number(report.firstUntestableRecord)),
             MessageIcon::Information});
    }
    return messages;
}

void Catalog::view() const
{
    OpenInShell(m_path, false);
}

void Catalog::explore() const
{
    OpenInShell(m_path.folder(), true);
}
