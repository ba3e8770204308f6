/*
 * Builds a CatalogKey from fstat of an open descriptor, with modify and change times in
 * nanoseconds; anything but a regular file gives the default key, size -1.
 */
#include "catalogkey.h"

#include <sys/stat.h>

namespace {

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

CatalogKey CatalogKey::ofOpenFile(int fd)
{
    CatalogKey key;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return key;
    key.device = quint64(status.st_dev);
    key.inode = quint64(status.st_ino);
    key.size = status.st_size;
    key.modified = nanoseconds(status.st_mtim);
    key.changed = nanoseconds(status.st_ctim);
    return key;
}
