#include "archiveinput.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace {

// libarchive gives names in the character set of the thread's locale: in the C locale a name
// that is not ASCII has none. While it reads a header or gives a name, the thread's characters
// are UTF-8, so every name comes through whole whatever the program's locale.
class Utf8Names final
{
public:
    Utf8Names()
    {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (utf8)
            m_previous = uselocale(utf8);
    }
    ~Utf8Names()
    {
        if (m_previous)
            uselocale(m_previous);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};

} // namespace

ArchiveInput::ArchiveInput(const QString& path, Mode mode, Budget& budget)
    : m_path(path), m_mode(mode), m_budget(budget)
{
}

ArchiveInput::~ArchiveInput()
{
    if (m_archive)
        archive_read_free(m_archive);
}

bool ArchiveInput::open()
{
    // The library takes the thread's character set once, when it first converts a name.
    const Utf8Names utf8;
    m_archive = archive_read_new();
    if (m_mode == Mode::Zip) {
        // The central directory is the member list: a truncated zip is refused, not half read.
        archive_read_support_format_zip_seekable(m_archive);
        // A name without the UTF-8 flag is in the code page of the zip's first writers.
        archive_read_set_format_option(m_archive, "zip", "hdrcharset", "CP437");
    } else {
        archive_read_support_filter_gzip(m_archive);
        archive_read_support_filter_xz(m_archive);
        archive_read_support_filter_zstd(m_archive);
        archive_read_support_filter_bzip2(m_archive);
        if (m_mode == Mode::Tar)
            archive_read_support_format_tar(m_archive);
        else
            archive_read_support_format_raw(m_archive);
    }
    if (archive_read_open_filename(m_archive, QFile::encodeName(m_path).constData(), 1 << 16) != ARCHIVE_OK) {
        fail();
        return false;
    }
    return true;
}

bool ArchiveInput::next()
{
    const Utf8Names utf8;
    const int status = archive_read_next_header(m_archive, &m_entry);
    ++m_index;
    noteConsumed();
    if (status == ARCHIVE_EOF) {
        m_entry = nullptr;
        return false;
    }
    if (status < ARCHIVE_WARN) {
        m_entry = nullptr;
        fail();
        return false;
    }
    return true;
}

QString ArchiveInput::memberName() const
{
    if (!m_entry)
        return QString();
    const Utf8Names utf8;
    QString name;
    if (const char* text = archive_entry_pathname_utf8(m_entry))
        name = QString::fromUtf8(text);
    else if (const char* bytes = archive_entry_pathname(m_entry))
        name = QString::fromUtf8(bytes); // bytes that are not UTF-8: shown as replacement characters
    return name.isEmpty() ? QStringLiteral("member %1").arg(m_index) : name;
}

bool ArchiveInput::memberIsFile() const
{
    // A raw stream's one member has no type of its own.
    return m_entry && (m_mode == Mode::Stream || archive_entry_filetype(m_entry) == AE_IFREG);
}

bool ArchiveInput::memberIsEncrypted() const
{
    return m_entry && archive_entry_is_encrypted(m_entry);
}

qint64 ArchiveInput::read(char* data, qint64 size)
{
    if (m_budget.exceeded)
        return -1;
    const la_ssize_t got = archive_read_data(m_archive, data, size_t(size));
    noteConsumed();
    if (got < 0) {
        fail();
        return -1;
    }
    m_budget.left -= got;
    if (m_budget.left < 0) {
        m_budget.exceeded = true;
        return -1;
    }
    return got;
}

bool ArchiveInput::readAll(QByteArray& into, qint64 limit)
{
    char buffer[1 << 16];
    for (;;) {
        const qint64 got = read(buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (into.size() + got > limit) {
            m_error = QStringLiteral("a part of it is larger than such a part can be");
            return false;
        }
        into.append(buffer, got);
    }
}

void ArchiveInput::noteConsumed()
{
    m_consumed.store(archive_filter_bytes(m_archive, -1), std::memory_order_relaxed);
}

void ArchiveInput::fail()
{
    const char* message = m_archive ? archive_error_string(m_archive) : nullptr;
    m_error = plainReason(message ? QString::fromUtf8(message) : QString(),
                          m_archive ? archive_errno(m_archive) : 0);
}

QString ArchiveInput::plainReason(const QString& message, int error)
{
    // The library's own words name its formats and its internals; the user is told what they mean.
    const auto says = [&](const char* words) {
        return message.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    if (says("truncat") || says("premature") || says("unexpected end") || says("EOF"))
        return QStringLiteral("it ends before its last part");
    if (says("crc") || says("checksum"))
        return QStringLiteral("a part of it does not match its checksum");
    if (says("unrecognized archive") || says("unrecognized format"))
        return QStringLiteral("it is not the kind of file its first bytes say");
    if (says("unsupported") || says("not supported"))
        return QStringLiteral("it uses a kind of compression this program does not read");
    if (says("compress") || says("decompress") || says("inflate") || says("damaged") || says("corrupt"))
        return QStringLiteral("its compressed data is damaged");
    // A system error (the file could not be opened or read) is the system's own reason; the library
    // says EILSEQ for a format error and EINVAL for a misuse.
    if (error > 0 && error != EILSEQ && error != EINVAL)
        return QString::fromLocal8Bit(std::strerror(error));
    return QStringLiteral("its structure cannot be read");
}

ArchiveMemberDevice::ArchiveMemberDevice(ArchiveInput& input) : m_input(input)
{
    open(QIODevice::ReadOnly);
}

qint64 ArchiveMemberDevice::readData(char* data, qint64 maxSize)
{
    const qint64 got = m_input.read(data, maxSize);
    // QIODevice takes -1 for the end as well; an error is seen through the input afterwards.
    return got <= 0 ? -1 : got;
}
