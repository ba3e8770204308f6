#include "indexstore.h"

#include "catalogfile.h"
#include "catalogindex.h"
#include "catalogkey.h"
#include "indexbuilder.h"
#include "indexedscan.h"
#include "indexquery.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IndexStore::IndexStore(IndexSettings settings) : m_settings(std::move(settings)) {}

QString IndexStore::indexPathFor(const FilePath& catalog, const ScanOptions& options) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(catalog.bytes());
    hash.addData(QByteArray(" ") + QByteArray::number(options.lineDelimiter) + ' ' +
                 QByteArray::number(options.maxLineLength));
    return m_settings.folder + u'/' + QString::fromLatin1(hash.result().toHex().left(40)) +
           QStringLiteral(".index");
}

ScanReport IndexStore::scan(const FilePath& path, const CatalogFile& file, const ScanOptions& options,
                            const std::array<RegularExpression*, 3>& exprSlots, ScanSink& sink)
{
    m_lastIndexed = false;
    const int fd = file.handle();
    // Reads through the file position alone (a test's) leave the index aside, as they do a split scan.
    const bool positionedReads = !options.readFunction || options.positionedReadFunction;
    // A catalog too small to be indexed has no index to look for.
    if (m_settings.use && positionedReads && file.size() >= m_settings.smallestCatalog) {
        const IndexQuery query = IndexQuery::of(exprSlots);
        const QString indexPath = query.narrows() ? indexPathFor(path, options) : QString();
        CatalogIndex index;
        if (!indexPath.isEmpty() && index.open(indexPath, CatalogKey::ofOpenFile(fd), options)) {
            const IndexedScan indexed(index, query);
            if (indexed.gains(options)) {
                m_lastIndexed = true;
                // Used just now: the last of the cache folder's files to go when it outgrows its limit.
                ::utimensat(AT_FDCWD, QFile::encodeName(indexPath).constData(), nullptr, 0);
                return indexed.run(fd, options, exprSlots, sink);
            }
        }
    }
    return ScanCatalog(fd, 0, file.extent(), options, exprSlots, sink);
}

qint64 IndexStore::unsettledFor(qint64 changed) const
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nanoseconds = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return qMax<qint64>(0, changed + m_settings.settleNanoseconds - nanoseconds);
}

bool IndexStore::wantsIndex(const FilePath& path, int fd, const ScanOptions& options) const
{
    const CatalogKey key = CatalogKey::ofOpenFile(fd);
    if (!key.isValid() || key.size < m_settings.smallestCatalog || unsettledFor(key.changed) > 0)
        return false;
    return !hasIndex(path, fd, options);
}

bool IndexStore::hasIndex(const FilePath& path, int fd, const ScanOptions& options) const
{
    CatalogIndex index;
    return index.open(indexPathFor(path, options), CatalogKey::ofOpenFile(fd), options);
}

bool IndexStore::buildWhenSettled(const FilePath& path, const ScanOptions& options) const
{
    {
        const CatalogFile file(path);
        if (!file.isOpen())
            return false;
        const CatalogKey key = CatalogKey::ofOpenFile(file.handle());
        const qint64 wait = key.isValid() ? unsettledFor(key.changed) : 0;
        if (wait > 0) {
            const timespec pause{time_t(wait / 1'000'000'000), long(wait % 1'000'000'000)};
            ::nanosleep(&pause, nullptr);
        }
    }
    return build(path, options);
}

bool IndexStore::build(const FilePath& path, const ScanOptions& options, const std::atomic<bool>* stop) const
{
    const CatalogFile file(path);
    if (!file.isOpen())
        return false;
    const CatalogKey key = CatalogKey::ofOpenFile(file.handle());
    if (!key.isValid() || unsettledFor(key.changed) > 0)
        return false;
    IndexBuilder builder(options, m_settings.layout);
    if (!builder.read(file.handle(), key, stop) || !QDir().mkpath(m_settings.folder))
        return false;
    // Written straight to the file's descriptor, from two threads at once; nothing goes through the
    // save file's own buffer.
    QSaveFile out(indexPathFor(path, options));
    return out.open(QIODevice::WriteOnly) && builder.writeTo(out.handle()) && out.commit();
}
