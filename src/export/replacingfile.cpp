#include "replacingfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

QString reasonText(int reason)
{
    return QString::fromLocal8Bit(std::strerror(reason));
}

// The mode a new file gets from open(): read and write for all, less the process's umask.
mode_t newFileMode()
{
    // The umask can only be read by setting it; it is set back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// A name that is a symbolic link: the file it leads to, else the name itself (a dangling link
// is replaced, as a new file).
QByteArray resolvedTarget(const QByteArray& path)
{
    struct stat status;
    if (::lstat(path.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (!::realpath(path.constData(), resolved))
        return path;
    return QByteArray(resolved);
}

} // namespace

ReplacingFile::ReplacingFile(const FilePath& path) : m_path(path) {}

ReplacingFile::~ReplacingFile()
{
    cancel();
}

bool ReplacingFile::fail(QString* error, int reason)
{
    *error = reasonText(reason);
    return false;
}

bool ReplacingFile::open(QString* error)
{
    if (m_path.isEmpty())
        return fail(error, ENOENT);
    m_target = resolvedTarget(m_path.bytes());
    struct stat status;
    if (::stat(m_target.constData(), &status) == 0) {
        if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))
            return openThrough(error);
        if (S_ISDIR(status.st_mode))
            return fail(error, EISDIR);
        if (!S_ISREG(status.st_mode)) {
            *error = QStringLiteral("it is not a regular file, a pipe or a character device");
            return false;
        }
    }
    return openTemporary(error);
}

bool ReplacingFile::openThrough(QString* error)
{
    // No O_TRUNC: a device has nothing to cut, and a pipe's reader gets the bytes as they come.
    m_fd = ::open(m_target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (m_fd < 0)
        return fail(error, errno);
    m_through = true;
    if (!m_file.open(m_fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return fail(error, EBADF);
    return true;
}

bool ReplacingFile::openTemporary(QString* error)
{
    const qsizetype slash = m_target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : m_target.first(slash + 1);
    const QByteArray name = m_target.sliced(slash + 1);
    QByteArray pattern = folder + '.' + name + ".XXXXXX";
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        return fail(error, errno);
    m_temporary = pattern;
    // The replacement keeps the old file's mode and, where the system allows, its owner.
    struct stat old;
    if (::stat(m_target.constData(), &old) == 0) {
        ::fchmod(m_fd, old.st_mode & 07777);
        if (::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
            // Only the superuser may give a file away: anyone else's replacement is their own.
        }
    } else {
        ::fchmod(m_fd, newFileMode());
    }
    if (!m_file.open(m_fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return fail(error, EBADF);
    return true;
}

bool ReplacingFile::commit(QString* error)
{
    errno = 0;
    if (!m_file.flush())
        return fail(error, errno != 0 ? errno : EIO);
    m_file.close();
    if (m_through) {
        ::close(m_fd);
        m_fd = -1;
        return true;
    }
    // The bytes reach the disk before the name moves to them: a crash leaves old or new, whole.
    if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
        const int reason = errno;
        m_fd = -1;
        cancel();
        return fail(error, reason);
    }
    m_fd = -1;
    if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
        const int reason = errno;
        cancel();
        return fail(error, reason);
    }
    m_temporary.clear();
    return true;
}

void ReplacingFile::cancel()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
}
