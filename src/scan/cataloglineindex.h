#pragma once

#include "catalogstamp.h"
#include "recordreader.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <vector>

class CatalogFile;

// Finds a catalog's lines by number without holding the file in memory, for the catalog viewer.
// One pass counts the record ends of each 1 MiB block (the catalog's size in bytes / 128 KiB bytes
// of index); a line is then found by reading the one block that holds its start. Lines are numbered
// and cut by the scan's own RecordReader, with the delimiter and longest record of the search, so
// line n is the scan's record n.
//
// The catalog must still be the file the stamp describes: a file whose size or modification time
// differs is refused, since its line numbers would point at other records.
class CatalogLineIndex final
{
public:
    enum class Status
    {
        Ready,
        CannotOpen, // error() holds the errno; also a file that is no longer a regular file
        Changed,    // size or modification time differ from the stamp's
        ReadError,  // error() holds the errno
    };

    struct Window
    {
        qint64 firstLine = 0;          // the number of lines.front()
        std::vector<QByteArray> lines; // each as the scan reads its record
    };

    static constexpr qint64 BlockSize = qint64(1) << 20;
    // Bytes read on either side of a line at most, so a window of very long lines stays quick.
    static constexpr qint64 DefaultByteBudget = qint64(4) << 20;

    explicit CatalogLineIndex(const CatalogStamp& stamp);
    ~CatalogLineIndex();
    CatalogLineIndex(const CatalogLineIndex&) = delete;
    CatalogLineIndex& operator=(const CatalogLineIndex&) = delete;

    Status status() const { return m_status; }
    int error() const { return m_error; }
    const CatalogStamp& stamp() const { return m_stamp; }
    qint64 lineCount() const;
    // True while the file at the stamp's path still has the stamp's size and modification time.
    bool unchanged() const;

    // The byte offset where line (1..lineCount) starts; -1 on a read error.
    qint64 lineStart(qint64 line) const;
    // The lines from up to `before` lines ahead of `line` to up to `after` lines past it, fewer where
    // more than byteBudget bytes would be read on either side. Empty on a read error (status() says so).
    Window window(qint64 line, int before, int after, qint64 byteBudget = DefaultByteBudget) const;

    // Forgets the indexes kept for catalogs opened before (they are kept per path, size, time and rules).
    static void clearCache();

private:
    struct Layout;

    bool readAt(qint64 offset, char* buffer, qint64 size, qint64* got) const;
    bool build(Layout& layout) const;
    qint64 readLines(qint64 offset, qint64 stopAfter, qint64 wanted, Window& window) const;

    CatalogStamp m_stamp;
    std::unique_ptr<CatalogFile> m_file;
    std::shared_ptr<const Layout> m_layout;
    mutable Status m_status = Status::Ready;
    mutable int m_error = 0;
    RecordReader m_rules; // where records end, what a record holds
};
