#pragma once

#include "catalogkey.h"
#include "catalogscan.h"
#include "indexlayout.h"

#include <QByteArray>

#include <atomic>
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

    // The index of the catalog open at fd, which is the file key names. Empty when the catalog
    // cannot be indexed (no delimiter can end its records), a read fails, the file is not key any
    // more when read, or stop is set meanwhile.
    QByteArray build(int fd, const CatalogKey& key, const std::atomic<bool>* stop = nullptr);

private:
    struct PartStart
    {
        qint64 block;
        qint64 position;
    };

    std::vector<PartStart> plan(int fd, qint64 size) const;
    bool readParts(int fd, qint64 size, const std::vector<PartStart>& starts, const std::atomic<bool>* stop);
    QByteArray written(const CatalogKey& key) const;

    const ScanOptions m_options;
    const IndexLayout m_layout;
    std::vector<std::unique_ptr<IndexPart>> m_parts;
};
