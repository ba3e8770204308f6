#pragma once

#include "catalogkey.h"
#include "catalogscan.h"
#include "indexlayout.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class IndexPart;

// Reads a catalog once and makes its index (see indexformat.h). A large catalog is cut into parts
// of whole groups of 64 blocks, read side by side on threads of their own (IndexPart).
class IndexBuilder final
{
public:
    IndexBuilder(const ScanOptions& options, const IndexLayout& layout);
    ~IndexBuilder();
    IndexBuilder(const IndexBuilder&) = delete;
    IndexBuilder& operator=(const IndexBuilder&) = delete;

    // Reads the catalog open at fd, which is the file key names. False when the catalog cannot be
    // indexed (no delimiter can end its records), a read fails, the file is not key any more when
    // read, or stop is set meanwhile.
    bool read(int fd, const CatalogKey& key, const std::atomic<bool>* stop = nullptr);
    // After a read: writes the index to the empty file open at out, its parts side by side. False
    // when a write fails.
    bool writeTo(int out) const;
    // Both in one, to memory: the index, or empty when the read failed.
    QByteArray build(int fd, const CatalogKey& key, const std::atomic<bool>* stop = nullptr);

private:
    struct PartStart
    {
        qint64 block;
        qint64 position;
    };

    int threads() const;
    std::vector<PartStart> plan(int fd, qint64 size) const;
    bool readParts(int fd, qint64 size, const std::vector<PartStart>& starts, const std::atomic<bool>* stop);
    // Where a piece of the index goes, and its bytes; false when it cannot be put there. Called
    // from several threads at once, for pieces that do not overlap.
    using Put = std::function<bool(qint64 offset, const char* bytes, size_t size)>;
    bool produce(const Put& put) const;
    QByteArray headerAndTables() const;
    bool emitWords(const Put& put, qint64 offset, size_t firstBucket, size_t lastBucket) const;

    const ScanOptions m_options;
    const IndexLayout m_layout;
    CatalogKey m_key;
    std::vector<std::unique_ptr<IndexPart>> m_parts;
    std::vector<const uint64_t*> m_groupWords; // each group's words, in the part that made them
    qint64 m_blocks = 0;
};
