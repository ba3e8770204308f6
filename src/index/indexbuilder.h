#pragma once

#include "catalogkey.h"
#include "catalogscan.h"
#include "indexlayout.h"
#include "indexpart.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class IndexPart;

// Reads a catalog once and makes its index (see indexformat.h). A large catalog is cut into parts
// of whole groups of 64 blocks, read side by side on threads of their own (IndexPart); the words
// are written a section at a time as the parts are read (IndexSections), so the memory taken does
// not grow with the catalog but for the block tables (16 bytes a block).
class IndexBuilder final
{
public:
    // Where a piece of the index goes, and its bytes; false when it cannot be put there. Called
    // from several threads at once, for pieces that do not overlap, and possibly past where the
    // index ends (the words of parts read after a Ctrl-Z): the index is the size write() gives.
    using Put = std::function<bool(qint64 offset, const char* bytes, size_t size)>;

    IndexBuilder(const ScanOptions& options, const IndexLayout& layout);
    ~IndexBuilder();
    IndexBuilder(const IndexBuilder&) = delete;
    IndexBuilder& operator=(const IndexBuilder&) = delete;

    // Reads the catalog open at fd, which is the file key names, and puts its index; the index's
    // size, or -1 when the catalog cannot be indexed (no delimiter can end its records), a read
    // fails, the file is not key any more when read, stop is set meanwhile, or put fails.
    qint64 write(int fd, const CatalogKey& key, const Put& put, const std::atomic<bool>* stop = nullptr);
    // To the empty file open at out: false when the index cannot be made; *writeError is then the
    // errno of a failed write, else 0.
    bool writeTo(int fd, const CatalogKey& key, int out, const std::atomic<bool>* stop = nullptr,
                 int* writeError = nullptr);
    // To memory: the index, or empty when it cannot be made.
    QByteArray build(int fd, const CatalogKey& key, const std::atomic<bool>* stop = nullptr);

private:
    struct PartStart
    {
        qint64 block;
        qint64 position;
    };

    int threads() const;
    std::vector<PartStart> plan(int fd, qint64 size) const;
    bool readParts(int fd, qint64 size, const std::vector<PartStart>& starts, const std::atomic<bool>* stop,
                   const IndexPart::GroupSink& groups);
    QByteArray headerAndTables(const CatalogKey& key, qint64 blocks) const;

    const ScanOptions m_options;
    const IndexLayout m_layout;
    std::vector<std::unique_ptr<IndexPart>> m_parts;
};
