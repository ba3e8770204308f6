#pragma once

#include <QString>
#include <QtGlobal>

// The folder where converted catalogs are kept as text, one file a catalog version: the name is a
// hash of the catalog's path, size, modification and change times, so a changed catalog gets a
// new file and its old one ages out. The folder is kept under a size limit (an option) by dropping
// the least recently used files.
class ConversionCache final
{
public:
    // Identifies a catalog's content well enough to reuse its text: any write changes a time.
    struct Key
    {
        QString path;
        qint64 size = -1;
        qint64 modified = 0; // nanoseconds since the epoch
        qint64 changed = 0;  // the inode's change time, nanoseconds since the epoch

        bool isValid() const { return size >= 0; }
        bool operator==(const Key& other) const = default;
        // The file at path now; invalid when it is missing or not a regular file.
        static Key ofFile(const QString& path);
    };

    static constexpr int DefaultLimitMegabytes = 2048;
    static constexpr int MinimumLimitMegabytes = 16;
    static constexpr int MaximumLimitMegabytes = 1024 * 1024;

    // The program's cache folder (the window's QStandardPaths::CacheLocation, spelled out so that
    // tolvane-search shares it) with a folder of its own.
    static QString folder();
    static QString textPathFor(const Key& key);
    // The note kept beside a converted text: which catalog it came from, and its sections.
    static QString aboutPathFor(const QString& textPath);
    static bool isInCache(const QString& path);

    static int limitMegabytes() { return s_limitMegabytes; }
    static void setLimitMegabytes(int megabytes);
    // What a catalog of size bytes may expand to before it counts as a decompression bomb: the
    // larger of the floor (1 GiB) and ExpansionFactor times its size.
    static constexpr qint64 ExpansionFactor = 64;
    static qint64 expansionLimit(qint64 size);
    static void setExpansionFloor(qint64 bytes) { s_expansionFloor = bytes; }

    // Marks a text as just used, so it is the last to go.
    static void touch(const QString& textPath);
    // Drops the least recently used texts until the folder fits the limit; keep is never dropped.
    static void trim(const QString& keep);

private:
    static inline int s_limitMegabytes = DefaultLimitMegabytes;
    static inline qint64 s_expansionFloor = qint64(1) << 30;
};
