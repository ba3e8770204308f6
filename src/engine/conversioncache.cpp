#include "conversioncache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <vector>

namespace {

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Bumped when the text a reader writes changes, so old texts are not reused.
constexpr int TextVersion = 1;

} // namespace

ConversionCache::Key ConversionCache::Key::ofFile(const QString& path)
{
    Key key;
    key.path = QFileInfo(path).absoluteFilePath();
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode)) {
        key.size = status.st_size;
        key.modified = nanoseconds(status.st_mtim);
        key.changed = nanoseconds(status.st_ctim);
    }
    return key;
}

QString ConversionCache::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Fenwarde/TolvaneDesk/catalogs");
}

QString ConversionCache::textPathFor(const Key& key)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QFile::encodeName(key.path));
    hash.addData(QByteArray::number(key.size) + ' ' + QByteArray::number(key.modified) + ' ' +
                 QByteArray::number(key.changed) + ' ' + QByteArray::number(TextVersion));
    return folder() + u'/' + QString::fromLatin1(hash.result().toHex().left(40)) + QStringLiteral(".txt");
}

QString ConversionCache::aboutPathFor(const QString& textPath)
{
    return textPath.chopped(4) + QStringLiteral(".about");
}

bool ConversionCache::isInCache(const QString& path)
{
    return QFileInfo(path).absolutePath() == QFileInfo(folder()).absoluteFilePath();
}

void ConversionCache::setLimitMegabytes(int megabytes)
{
    s_limitMegabytes = std::clamp(megabytes, MinimumLimitMegabytes, MaximumLimitMegabytes);
}

qint64 ConversionCache::expansionLimit(qint64 size)
{
    // Workbooks and text compress ten to thirty times; a thousand times is what a bomb does. Every
    // byte a conversion writes counts: its text and the scratch copies of nested members.
    const qint64 most = std::numeric_limits<qint64>::max();
    return std::max(s_expansionFloor, size > most / ExpansionFactor ? most : size * ExpansionFactor);
}

void ConversionCache::touch(const QString& textPath)
{
    ::utimensat(AT_FDCWD, QFile::encodeName(textPath).constData(), nullptr, 0);
}

void ConversionCache::trim(const QString& keep)
{
    QDir dir(folder());
    // The catalogs' indexes share the folder and its limit with the converted texts.
    const QFileInfoList texts = dir.entryInfoList({QStringLiteral("*.txt"), QStringLiteral("*.index")},
                                                  QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo& text : texts)
        total += text.size();
    const qint64 limit = qint64(s_limitMegabytes) << 20;
    const QString kept = QFileInfo(keep).absoluteFilePath();
    // Oldest first: the least recently used text goes first.
    for (const QFileInfo& text : texts) {
        if (total <= limit)
            break;
        if (text.absoluteFilePath() == kept)
            continue;
        if (QFile::remove(text.absoluteFilePath())) {
            if (text.suffix() == u"txt")
                QFile::remove(aboutPathFor(text.absoluteFilePath()));
            total -= text.size();
        }
    }
}
