#include "catalogextent.h"

#include <sys/stat.h>

CatalogExtent CatalogExtent::of(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return {};
    return of(status);
}

CatalogExtent CatalogExtent::of(const struct stat& status)
{
    CatalogExtent extent;
    // A file of the system's own (/proc) says 0 bytes and has more: it is read to its end.
    if (!S_ISREG(status.st_mode) || status.st_size == 0)
        return extent;
    extent.known = true;
    extent.size = status.st_size;
    extent.modified = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    extent.changed = qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
    return extent;
}
