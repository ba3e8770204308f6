#pragma once

#include <QtGlobal>

// Which catalog file, and which version of it, an index was built from: any write to a file moves
// its change time (which no one can set back), and a file replaced by another is another inode.
struct CatalogKey
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0;  // nanoseconds since the epoch

    bool isValid() const { return size >= 0; }
    bool operator==(const CatalogKey& other) const = default;

    // The regular file open at fd; invalid when it is none or cannot be looked at.
    static CatalogKey ofOpenFile(int fd);
};
