#pragma once

#include "catalogextent.h"
#include "catalogscan.h"

#include <array>
#include <memory>
#include <vector>

class PartitionBuffer;
class RegularExpression;
class ScanSink;

// A large catalog scanned on several cores at once. The file is cut at record ends into parts; the
// first part is scanned on the calling thread, each other part by a scanner of its own on a thread of
// its own (with its own copies of the expressions), and their matches are reported from the calling
// thread in file order. The sink sees what one scanner reading the whole file gives it: the same
// matches with the same numbers, and refresh calls at the same record counts.
class SplitScan final
{
public:
    // Where the parts of the catalog open at fd start, the first at start (fd's position), the catalog
    // being as extent says; fewer than two when the catalog is not worth splitting (small, not a
    // regular file, one core, no delimiter to cut at).
    static std::vector<qint64> plan(int fd, const ScanOptions& options, qint64 start, const CatalogExtent& extent);
    // Whether a catalog of size bytes is large enough to be cut into parts, and the least size of a part.
    static bool worthSplitting(qint64 size, const ScanOptions& options);
    static qint64 smallestPart(const ScanOptions& options);

    SplitScan(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots, ScanSink& sink);
    ~SplitScan();
    SplitScan(const SplitScan&) = delete;
    SplitScan& operator=(const SplitScan&) = delete;

    // Scans the parts that start at starts. Returns false, having reported nothing, when the threads
    // or the expression copies could not be had: the caller then scans the plain way.
    bool run(int fd, const std::vector<qint64>& starts, const CatalogExtent& extent, ScanReport* report);

private:
    using Slots = std::array<RegularExpression*, 3>;
    bool copyExpressions(int parts);

    ScanOptions m_options;
    Slots m_slots;
    ScanSink& m_sink;
    std::vector<std::array<std::unique_ptr<RegularExpression>, 3>> m_copies;
};
