/*
 * Streams converted text through a 1 MiB buffer into a part file created with mkostemp beside the
 * final path, and renames it into place on commit. Every byte, text or scratch, is charged against
 * the expansion limit first; the first stop reason sticks and makes later writes and progress
 * calls fail. The line count and last byte written let each section start on a line of its own.
 * The destructor removes any part file that was not committed.
 */
#include "conversionwriter.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qint64 BufferSize = qint64(1) << 20;

// Makes folder and the folders above it that are missing; 0, or the errno of the step that failed.
int makeFolders(const QByteArray& folder)
{
    struct stat status;
    if (::stat(folder.constData(), &status) == 0)
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    // A stat failure other than a missing path ends the walk with that errno.
    if (errno != ENOENT)
        return errno;
    const qsizetype slash = folder.lastIndexOf('/');
    // Makes the parent first; a slash at index 0 means the parent is the root, which is never
    // made.
    if (slash > 0) {
        if (const int error = makeFolders(folder.left(slash)))
            return error;
    }
    // EEXIST is accepted for a folder that appears between the stat and the mkdir.
    if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

} // namespace

ConversionWriter::ConversionWriter(const QString& textPath, qint64 expansionLimit, Progress progress)
    : m_textPath(textPath), m_limit(expansionLimit), m_progress(std::move(progress))
{
    m_buffer.reserve(BufferSize);
}

ConversionWriter::~ConversionWriter()
{
    closeAndRemove();
}

bool ConversionWriter::open()
{
    const QByteArray folder = QFile::encodeName(QFileInfo(m_textPath).absolutePath());
    if (const int error = makeFolders(folder))
        return fail(error);
    QByteArray name = QFile::encodeName(m_textPath) + ".part-XXXXXX";
    // mkostemp replaces the XXXXXX with a unique suffix, so conversions to the same text path get
    // separate part files.
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        return fail(errno);
    m_partPath = name;
    return true;
}

bool ConversionWriter::fail(int error)
{
    m_error = QString::fromLocal8Bit(std::strerror(error));
    // Only the first stop is kept, so a write error after a TooLarge stop still reports TooLarge.
    if (m_stop == Stop::None)
        m_stop = Stop::WriteError;
    return false;
}

bool ConversionWriter::spend(qint64 size)
{
    if (m_stop != Stop::None)
        return false;
    // Compares size with the room left rather than adding to m_written, which cannot overflow.
    // Example: limit 100, written 90, a 20-byte write stops with TooLarge and nothing of it is
    // buffered.
    if (size > m_limit - m_written) {
        m_stop = Stop::TooLarge;
        return false;
    }
    m_written += size;
    return true;
}

bool ConversionWriter::write(const char* data, qint64 size)
{
    if (!spend(size))
        return false;
    m_lines += std::count(data, data + size, '\n');
    if (size > 0)
        m_lastByte = data[size - 1];
    m_buffer.append(data, size);
    // Bytes reach the disk only once the buffer holds 1 MiB or commit flushes it.
    return m_buffer.size() < BufferSize || flush();
}

bool ConversionWriter::writeScratch(qint64 size)
{
    return spend(size);
}

bool ConversionWriter::flush()
{
    const char* data = m_buffer.constData();
    qint64 left = m_buffer.size();
    while (left > 0) {
        // Loops over short writes; EINTR retries the same remaining bytes.
        const ssize_t done = ::write(m_fd, data, size_t(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return fail(errno);
        data += done;
        left -= done;
    }
    m_buffer.clear();
    return true;
}

void ConversionWriter::beginSection(const QString& member, const QString& sheet)
{
    // The text before a section always ends a record, so a section starts at a line of its own.
    if (m_lastByte != '\n')
        write("\n", 1);
    m_sections.add(m_lines + 1, member, sheet);
}

bool ConversionWriter::progress(qint64 done, qint64 total)
{
    if (m_stop != Stop::None)
        return false;
    if (m_progress && !m_progress(done, total)) {
        // A false from the callback is recorded as Aborted, so the caller can tell a user's abort
        // from a reader's failure.
        m_stop = Stop::Aborted;
        return false;
    }
    return true;
}

QString ConversionWriter::scratchFolder() const
{
    return QFileInfo(m_textPath).absolutePath();
}

bool ConversionWriter::commit()
{
    if (m_fd < 0 || m_stop != Stop::None || !flush())
        return false;
    // On the disk before it is in place: a text in the cache is always whole.
    if (::fdatasync(m_fd) != 0)
        return fail(errno);
    // m_fd is cleared before close, so closeAndRemove never closes it twice even when close fails;
    // m_partPath stays set until the rename so the part is still unlinked.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return fail(errno);
    // rename replaces any older file at the text path in one step.
    if (::rename(m_partPath.constData(), QFile::encodeName(m_textPath).constData()) != 0)
        return fail(errno);
    m_partPath.clear();
    return true;
}

void ConversionWriter::cancel()
{
    closeAndRemove();
}

void ConversionWriter::closeAndRemove()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_partPath.isEmpty())
        ::unlink(m_partPath.constData());
    m_partPath.clear();
}
