#include "catalogkinds.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CatalogKinds::Kind CatalogKinds::ofHead(QByteArrayView head)
{
    const auto startsWith = [&](QByteArrayView magic) { return head.startsWith(magic); };
    if (startsWith("PK\x03\x04") || startsWith("PK\x05\x06"))
        return Kind::Zip;
    if (startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Kind::Ole2;
    if (startsWith("%PDF-"))
        return Kind::Pdf;
    if (startsWith("\x1F\x8B"))
        return Kind::Gzip;
    if (startsWith("\xFD"
                   "7zXZ\x00"))
        return Kind::Xz;
    if (startsWith("\x28\xB5\x2F\xFD"))
        return Kind::Zstd;
    if (startsWith("BZh") && head.size() >= 4 && head[3] >= '1' && head[3] <= '9')
        return Kind::Bzip2;
    if (isTarHeader(head))
        return Kind::Tar;
    return Kind::Text;
}

namespace {

constexpr qsizetype TarBlock = 512;
constexpr qsizetype TarChecksumAt = 148;
constexpr qsizetype TarChecksumSize = 8;
constexpr qsizetype TarTypeAt = 156;
constexpr qsizetype TarMagicAt = 257;

// The header's checksum field: octal digits, maybe led by blanks, ended by a NUL or a blank; -1
// when it holds no number.
int tarChecksumField(QByteArrayView field)
{
    qsizetype at = 0;
    while (at < field.size() && field[at] == ' ')
        ++at;
    int value = 0;
    int digits = 0;
    for (; at < field.size() && field[at] >= '0' && field[at] <= '7'; ++at, ++digits)
        value = value * 8 + (field[at] - '0');
    if (digits == 0 || (at < field.size() && field[at] != '\0' && field[at] != ' '))
        return -1;
    return value;
}

} // namespace

bool CatalogKinds::isTarHeader(QByteArrayView block)
{
    if (block.size() < TarBlock)
        return false;
    const int stored = tarChecksumField(block.sliced(TarChecksumAt, TarChecksumSize));
    if (stored < 0)
        return false;
    // The sum of the block's bytes with the checksum field taken as blanks; old writers summed
    // them as signed chars.
    int unsignedSum = 0;
    int signedSum = 0;
    for (qsizetype at = 0; at < TarBlock; ++at) {
        const bool inField = at >= TarChecksumAt && at < TarChecksumAt + TarChecksumSize;
        const char byte = inField ? ' ' : block[at];
        unsignedSum += static_cast<unsigned char>(byte);
        signedSum += static_cast<signed char>(byte);
    }
    if (stored != unsignedSum && stored != signedSum)
        return false;
    const QByteArrayView magic = block.sliced(TarMagicAt, 8);
    if (magic.startsWith(QByteArrayView("ustar\0", 6)) || magic == QByteArrayView("ustar  \0", 8))
        return true;
    const char type = block[TarTypeAt];
    return block[0] != '\0' && (type == '\0' || (type >= '0' && type <= '7'));
}

CatalogKinds::Kind CatalogKinds::ofFile(const QString& path)
{
    return ofFile(QFile::encodeName(path));
}

CatalogKinds::Kind CatalogKinds::ofFile(const QByteArray& name)
{
    // Looked at before it is opened, so a device is never opened (opening some has side effects),
    // and opened without waiting, so a file swapped for a pipe since cannot block.
    struct stat status;
    if (::stat(name.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return Kind::Text;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Kind::Text;
    char head[HeadSize];
    ssize_t got = 0;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    return got > 0 ? ofHead(QByteArrayView(head, got)) : Kind::Text;
}

bool CatalogKinds::isCompressedStream(Kind kind)
{
    return kind == Kind::Gzip || kind == Kind::Xz || kind == Kind::Zstd || kind == Kind::Bzip2;
}

QString CatalogKinds::fileDialogFilter()
{
    return QStringLiteral(
        "Catalogs (*.txt *.csv *.tsv *.xlsx *.xlsm *.xls *.ods *.pdf *.zip *.tar *.tgz *.gz "
        "*.xz *.zst *.bz2);;All files (*)");
}
