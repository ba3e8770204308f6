#pragma once

#include <QtGlobal>

struct stat;

// How much of a catalog there is to read, and whether it changed while it was read: its size,
// modification time and change time as the system gives them for the open file (a write moves the
// change time, which no one can set back, where the modification time can be).
struct CatalogExtent
{
    bool known = false; // false: not a regular file, none with a size, or it could not be looked at
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0;  // the inode's change time, nanoseconds since the epoch

    static CatalogExtent of(int fd);
    // What the system said of the file in status.
    static CatalogExtent of(const struct stat& status);
    // The bytes from offset to the end the catalog had; -1 when not known.
    qint64 bytesFrom(qint64 offset) const { return known ? qMax<qint64>(0, size - offset) : -1; }
    // Shrunk or written to since `before` was taken (a file that is only looked at keeps its times).
    bool changedSince(const CatalogExtent& before) const
    {
        return before.known &&
               (!known || size < before.size || modified != before.modified || changed != before.changed);
    }
};
