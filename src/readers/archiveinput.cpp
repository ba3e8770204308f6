#include "archiveinput.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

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
    m_archive = archive_read_new();
    if (m_mode == Mode::Zip) {
        // The central directory is the member list: a truncated zip is refused, not half read.
        archive_read_support_format_zip_seekable(m_archive);
    } else {
        archive_read_support_filter_gzip(m_archive);
        archive_read_support_filter_xz(m_archive);
        archive_read_support_filter_zstd(m_archive);
        archive_read_support_filter_bzip2(m_archive);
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
    const int status = archive_read_next_header(m_archive, &m_entry);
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
    if (const char* utf8 = archive_entry_pathname_utf8(m_entry))
        return QString::fromUtf8(utf8);
    const char* name = archive_entry_pathname(m_entry);
    return name ? QString::fromLocal8Bit(name) : QString();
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
            m_error = QStringLiteral("a part of it is too large");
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
    m_error = message ? QString::fromLocal8Bit(message) : QStringLiteral("it could not be read");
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
