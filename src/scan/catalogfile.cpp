#include "catalogfile.h"

#include "localfilesystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString kindOf(unsigned mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

constexpr off_t SequentialHintSize = off_t(1) << 20;

} // namespace

CatalogFile::CatalogFile(const FilePath& path)
{
    const QByteArray& name = path.bytes();
    // Looked at first so that a device is never opened at all (opening some has side effects).
    struct stat status;
    if (::stat(name.constData(), &status) != 0) {
        m_problem = Problem::CannotOpen;
        m_error = errno;
        return;
    }
    if (refuseUnlessRegular(status.st_mode))
        return;
    // The file may have been swapped for a pipe since: without O_NONBLOCK its open would wait for a
    // writer.
    m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (m_fd < 0) {
        m_problem = Problem::CannotOpen;
        m_error = errno;
        return;
    }
    if (::fstat(m_fd, &status) != 0) {
        m_problem = Problem::CannotOpen;
        m_error = errno;
    } else if (!refuseUnlessRegular(status.st_mode)) {
        // O_NONBLOCK means nothing to a regular file of a local file system; a network or FUSE one
        // may take it at its word, so there it is cleared. It is the only flag F_SETFL changes that
        // the open set: clearing them all clears it (without asking for them first). The file
        // system is asked once for each device: a call less for each of many small catalogs.
        if (!LocalFileSystem::holds(m_fd, quint64(status.st_dev)))
            ::fcntl(m_fd, F_SETFL, 0);
        // Reading ahead twice as far pays on a large catalog read from disk; a small one is read
        // whole by the first read anyway.
        if (status.st_size >= SequentialHintSize)
            ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        m_extent = CatalogExtent::of(status);
        return;
    }
    ::close(m_fd);
    m_fd = -1;
}

CatalogFile::~CatalogFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CatalogFile::refuseUnlessRegular(unsigned mode)
{
    if (S_ISREG(mode))
        return false;
    // A folder is simply not a file that can be opened for reading.
    if (S_ISDIR(mode)) {
        m_problem = Problem::CannotOpen;
        m_error = EISDIR;
        return true;
    }
    m_problem = Problem::NotRegularFile;
    m_kind = kindOf(mode);
    return true;
}
