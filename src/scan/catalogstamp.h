#pragma once

#include "filepath.h"

#include <QtGlobal>

struct ScanOptions;

// A catalog as it was when it was searched: where it is, its size and times, and the
// reading rules of that search. A result's line number means something only in that file read by
// those rules, so the stamp is what the catalog viewer checks before it shows a line.
struct CatalogStamp
{
    FilePath path;
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0;  // the inode's change time (a write moves it, and it cannot be set back)
    int lineDelimiter = 10;
    int maxLineLength = 2048;

    bool isValid() const { return size >= 0; }
    // Same file, same size, same times and same reading rules.
    bool operator==(const CatalogStamp& other) const = default;

    // The stamp of the file open at fd (the one being scanned, so a file replaced between the stat
    // and the scan cannot be stamped in its place).
    static CatalogStamp ofOpenFile(const FilePath& path, int fd, const ScanOptions& options);
    // The file at stamp's path now, read by stamp's rules; an invalid stamp when it cannot be looked at.
    static CatalogStamp ofPathNow(const CatalogStamp& stamp);
};
