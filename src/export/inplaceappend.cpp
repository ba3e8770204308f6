#include "inplaceappend.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// All of bytes at offset, whatever the system splits the write into.
bool writeAt(int fd, QByteArrayView bytes, qint64 offset)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), size_t(bytes.size()), off_t(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        bytes = bytes.sliced(written);
        offset += written;
    }
    return true;
}

} // namespace

InPlaceAppend::InPlaceAppend(const FilePath& path) : m_path(path) {}

InPlaceAppend::~InPlaceAppend()
{
    unmap();
    if (m_file.isOpen())
        m_file.close();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InPlaceAppend::fail(QString* error, int reason)
{
    *error = QString::fromLocal8Bit(std::strerror(reason));
    return false;
}

bool InPlaceAppend::open(QString* error)
{
    m_fd = ::open(m_path.bytes().constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
        return fail(error, errno);
    struct stat status;
    if (::fstat(m_fd, &status) != 0)
        return fail(error, errno);
    if (S_ISDIR(status.st_mode))
        return fail(error, EISDIR);
    if (!S_ISREG(status.st_mode)) {
        *error = QStringLiteral("it is not a regular file");
        return false;
    }
    m_oldSize = status.st_size;
    if (m_oldSize == 0)
        return true;
    // Mapped, not read: the file may be large, and an append to a CSV file looks at its ends only.
    void* mapped = ::mmap(nullptr, size_t(m_oldSize), PROT_READ, MAP_SHARED, m_fd, 0);
    if (mapped == MAP_FAILED)
        return fail(error, errno);
    m_map = mapped;
    m_content = QByteArrayView(static_cast<const char*>(mapped), qsizetype(m_oldSize));
    return true;
}

void InPlaceAppend::unmap()
{
    if (m_map)
        ::munmap(m_map, size_t(m_oldSize));
    m_map = nullptr;
    m_content = {};
}

bool InPlaceAppend::begin(qsizetype offset, QString* error)
{
    m_offset = offset;
    // The bytes after the offset are about to be written over.
    m_tail = m_content.sliced(offset).toByteArray();
    unmap();
    errno = 0;
    if (!m_file.open(m_fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle) ||
        !m_file.seek(offset))
        return fail(error, errno != 0 ? errno : EBADF);
    return true;
}

bool InPlaceAppend::commit(QString* error)
{
    const qint64 end = m_file.pos();
    if (!writeAt(m_fd, m_tail, end) || ::fsync(m_fd) != 0) {
        const int reason = errno;
        rollBack();
        return fail(error, reason);
    }
    m_offset = -1;
    return true;
}

void InPlaceAppend::rollBack()
{
    if (m_offset < 0)
        return;
    // The bytes after the offset go back first, over blocks the file already has; then the file
    // is cut back to its old length, which frees what the append had taken.
    writeAt(m_fd, m_tail, m_offset);
    if (::ftruncate(m_fd, off_t(m_oldSize)) == 0)
        ::fsync(m_fd);
    m_offset = -1;
}
