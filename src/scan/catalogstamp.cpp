/*
 * Stamps a catalog from the open file being scanned (fstat) or, later, from its path again (stat),
 * carrying the scan's reading rules, so two stamps compare with ==; a failed lookup leaves size
 * -1, an invalid stamp.
 */
#include "catalogstamp.h"

#include "catalogscan.h"

#include <sys/stat.h>

namespace {

qint64 nanoseconds(const struct timespec& time)
{
    // For example, 2 s and 5 ns become 2000000005.
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

CatalogStamp CatalogStamp::ofOpenFile(const FilePath& path, int fd, const ScanOptions& options)
{
    CatalogStamp stamp;
    stamp.path = path;
    stamp.lineDelimiter = options.lineDelimiter;
    stamp.maxLineLength = options.maxLineLength;
    struct stat status;
    if (::fstat(fd, &status) == 0) {
        stamp.size = status.st_size;
        stamp.modified = nanoseconds(status.st_mtim);
        stamp.changed = nanoseconds(status.st_ctim);
    }
    return stamp;
}

CatalogStamp CatalogStamp::ofPathNow(const CatalogStamp& stamp)
{
    CatalogStamp now = stamp;
    // Cleared first so a failed stat or a non-regular file never keeps the old stamp's values and
    // compares equal.
    now.size = -1;
    now.modified = 0;
    now.changed = 0;
    struct stat status;
    if (::stat(stamp.path.bytes().constData(), &status) == 0 && S_ISREG(status.st_mode)) {
        now.size = status.st_size;
        now.modified = nanoseconds(status.st_mtim);
        now.changed = nanoseconds(status.st_ctim);
    }
    return now;
}
