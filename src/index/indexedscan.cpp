#include "indexedscan.h"

#include "catalogextent.h"
#include "catalogindex.h"
#include "indexquery.h"
#include "recordscanner.h"

namespace {

// Reading some blocks costs more a byte than a scan of the whole catalog (a read a run of blocks,
// each a seek on a disk): the blocks to read must be fewer than this part of what one thread of a
// whole scan reads.
constexpr double GainingShare = 0.7;

} // namespace

IndexedScan::IndexedScan(const CatalogIndex& index, const IndexQuery& query) : m_index(index)
{
    const qint64 groups = index.groupCount();
    m_toRead.resize(size_t(groups));
    for (qint64 g = 0; g < groups; ++g) {
        uint64_t blocks = query.candidates(index.groupWords(g), index.groupStride(g), index.bucketBits());
        for (qint64 k = 0; k < 64 && g * 64 + k < index.blockCount(); ++k) {
            if (index.mustRead(g * 64 + k))
                blocks |= uint64_t(1) << k;
        }
        const qint64 inGroup = qMin<qint64>(64, index.blockCount() - g * 64);
        if (inGroup < 64)
            blocks &= (uint64_t(1) << inGroup) - 1;
        m_toRead[size_t(g)] = blocks;
        for (uint64_t set = blocks; set; set &= set - 1) {
            const qint64 block = g * 64 + __builtin_ctzll(set);
            m_bytesToRead += index.blockStart(block + 1) - index.blockStart(block);
        }
    }
}

bool IndexedScan::gains(const ScanOptions& options) const
{
    const qint64 size = m_index.blockStart(m_index.blockCount());
    return double(m_bytesToRead) < GainingShare * double(size) / ScanThreads(options);
}

ScanReport IndexedScan::run(int fd, const ScanOptions& options,
                            const std::array<RegularExpression*, 3>& exprSlots, ScanSink& sink) const
{
    const CatalogExtent before = CatalogExtent::of(fd);
    RecordScanner scanner(options, exprSlots, sink);
    ScanReport report;
    const qint64 blocks = m_index.blockCount();
    const auto stopped = [&] {
        return report.aborted || report.readError || report.catalogChanged || scanner.endedOnCtrlZ();
    };
    for (qint64 block = 0; block < blocks && !stopped();) {
        qint64 next = block + 1;
        if (toRead(block)) {
            // A run of blocks to read is read in one go.
            while (next < blocks && toRead(next))
                ++next;
            report = scanner.runRange(fd, m_index.blockStart(block), m_index.blockStart(next), 0);
        } else {
            report = scanner.passRecords(m_index.blockRecords(block), m_index.blockStart(next));
        }
        block = next;
    }
    NoteChangeUnderScan(fd, before, &report);
    return report;
}
