#pragma once

#include "catalogscan.h"

#include <array>
#include <cstdint>
#include <vector>

class CatalogIndex;
class IndexQuery;
class RegularExpression;
class ScanSink;

// A scan of an indexed catalog that reads only the blocks that can hold a match: those the query
// does not rule out, and those the scan must see whatever the keywords (see indexformat.h). The
// blocks in between are counted from the index, with the refresh points among them, so the sink
// sees exactly what a scan of the whole catalog gives it: the same matches with the same numbers,
// the same refreshes and the same report (less the bytes read).
class IndexedScan final
{
public:
    IndexedScan(const CatalogIndex& index, const IndexQuery& query);

    // The bytes of the blocks to read.
    qint64 bytesToRead() const { return m_bytesToRead; }
    // Whether reading them alone, on one thread, beats a scan of the whole catalog on every core.
    bool gains(const ScanOptions& options) const;

    // Scans the catalog open at fd, the one the index was built from.
    ScanReport run(int fd, const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                   ScanSink& sink) const;

private:
    bool toRead(qint64 block) const { return (m_toRead[size_t(block >> 6)] >> (block & 63)) & 1; }

    const CatalogIndex& m_index;
    std::vector<uint64_t> m_toRead; // a bit a block
    qint64 m_bytesToRead = 0;
};
