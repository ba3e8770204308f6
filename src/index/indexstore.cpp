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

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IndexStore::IndexStore(IndexSettings settings) : m_settings(std::move(settings)) {}

QString IndexStore::indexPathFor(const FilePath& catalog, const ScanOptions& options) const
{
    // Named after the file the path leads to, however it is written (relative, through a link):
    // the same catalog finds the same index.
    QByteArray resolved = catalog.bytes();
    if (char* real = ::realpath(catalog.bytes().constData(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(resolved);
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
        if (!indexPath.isEmpty() && index.open(indexPath, CatalogKey::ofOpenFile(fd), options) &&
            !rowsDamaged(index, indexPath, query)) {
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

// Whether the rows the query reads are damaged; a damaged index is put out of the way, so that the
// catalog wants an index again and gets a new one.
bool IndexStore::rowsDamaged(CatalogIndex& index, const QString& indexPath, const IndexQuery& query)
{
    if (index.rowsAreWhole(query.buckets(index.bucketBits())))
        return false;
    const quint64 device = index.fileDevice();
    const quint64 inode = index.fileInode();
    index.close();
    // Unless another search has replaced it meanwhile.
    const QByteArray path = QFile::encodeName(indexPath);
    struct stat status;
    if (::stat(path.constData(), &status) == 0 && quint64(status.st_dev) == device &&
        quint64(status.st_ino) == inode)
        ::unlink(path.constData());
    return true;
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
    // Asked after every search: its rows are checked as searches read them, not here.
    CatalogIndex index;
    return !index.open(indexPathFor(path, options), key, options);
}

bool IndexStore::hasIndex(const FilePath& path, int fd, const ScanOptions& options) const
{
    CatalogIndex index;
    return index.open(indexPathFor(path, options), CatalogKey::ofOpenFile(fd), options) &&
           index.allRowsAreWhole();
}

bool IndexStore::buildWhenSettled(const FilePath& path, const ScanOptions& options, QString* writeError) const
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
    return build(path, options, nullptr, writeError);
}

bool IndexStore::build(const FilePath& path, const ScanOptions& options, const std::atomic<bool>* stop,
                       QString* writeError) const
{
    if (writeError)
        writeError->clear();
    const CatalogFile file(path);
    if (!file.isOpen())
        return false;
    const CatalogKey key = CatalogKey::ofOpenFile(file.handle());
    if (!key.isValid() || unsettledFor(key.changed) > 0)
        return false;
    const QString indexPath = indexPathFor(path, options);
    const auto unwritten = [&](const QString& why) {
        if (writeError)
            *writeError = QStringLiteral("cannot write the index '%1': %2").arg(indexPath, why);
        return false;
    };
    if (!QDir().mkpath(m_settings.folder))
        return unwritten(QStringLiteral("cannot make the folder '%1'").arg(m_settings.folder));
    // Written straight to the file's descriptor, from several threads at once, a section at a time
    // as the catalog is read; nothing goes through the save file's own buffer.
    QSaveFile out(indexPath);
    if (!out.open(QIODevice::WriteOnly))
        return unwritten(out.errorString());
    int error = 0;
    IndexBuilder builder(options, m_settings.layout);
    if (!builder.writeTo(file.handle(), key, out.handle(), stop, &error)) {
        out.cancelWriting();
        return error ? unwritten(QString::fromLocal8Bit(std::strerror(error))) : false;
    }
    if (!out.commit())
        return unwritten(out.errorString());
    return true;
}
