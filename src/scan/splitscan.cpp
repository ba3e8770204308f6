#include "splitscan.h"

#include "catalogextent.h"
#include "partitionbuffer.h"
#include "partreporter.h"
#include "recordreader.h"
#include "recordscanner.h"
#include "regularexpression.h"

#include <QElapsedTimer>

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The parts of a split catalog are at least this large: below it a thread costs more than it saves.
constexpr qint64 SmallestPart = 2 << 20;
// A cut looks this far for a record end; a line longer than that is not cut.
constexpr qint64 CutReach = 1 << 20;
// What the parts after the first may hold of matches not yet reported, all together.
constexpr qsizetype HeldBytes = 32 << 20;

// The start of the first record that begins at or after at, or -1.
qint64 recordStartFrom(int fd, qint64 at, char delimiter)
{
    // Aligned as the scan's own buffers are: a misaligned copy from the page cache is slow.
    alignas(64) char buffer[1 << 16];
    for (qint64 from = at - 1; from < at - 1 + CutReach;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, from);
        if (got <= 0)
            return -1;
        if (const void* found = std::memchr(buffer, delimiter, size_t(got)))
            return from + (static_cast<const char*>(found) - buffer) + 1;
        from += got;
    }
    return -1;
}

} // namespace

qint64 SplitScan::smallestPart(const ScanOptions& options)
{
    return options.splitMinBytes > 0 ? options.splitMinBytes : SmallestPart;
}

bool SplitScan::worthSplitting(qint64 size, const ScanOptions& options)
{
    return ScanThreads(options) > 1 && size >= 2 * smallestPart(options);
}

std::vector<qint64> SplitScan::plan(int fd, const ScanOptions& options, qint64 start,
                                    const CatalogExtent& extent)
{
    const int delimiter = options.lineDelimiter;
    // Only a regular file of a known size is cut; test reads go through the one file position;
    // without a delimiter the catalog is one record.
    if (!extent.known || start < 0 || !worthSplitting(extent.bytesFrom(start), options) ||
        (options.readFunction && !options.positionedReadFunction) ||
        !RecordReader::DelimiterFindable(delimiter))
        return {};
    const qint64 length = extent.size - start;
    const qint64 smallest = smallestPart(options);
    const qint64 parts = qMin<qint64>(ScanThreads(options), length / smallest);
    std::vector<qint64> starts{start};
    for (qint64 k = 1; k < parts; ++k) {
        const qint64 cut = recordStartFrom(fd, start + length * k / parts, char(delimiter));
        if (cut > starts.back() && cut < extent.size)
            starts.push_back(cut);
    }
    if (starts.size() < 2)
        return {};
    return starts;
}

SplitScan::SplitScan(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                     ScanSink& sink)
    : m_options(options), m_slots(exprSlots), m_sink(sink)
{
    m_options.refreshRate = qMax(m_options.refreshRate, 1);
}

SplitScan::~SplitScan() = default;

bool SplitScan::copyExpressions(int parts)
{
    m_copies.resize(size_t(parts));
    for (auto& copy : m_copies) {
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (!m_slots[i])
                continue;
            copy[i] = m_slots[i]->clone();
            if (!copy[i])
                return false;
        }
    }
    return true;
}

bool SplitScan::run(int fd, const std::vector<qint64>& starts, const CatalogExtent& extent,
                    ScanReport* report)
{
    const int parts = int(starts.size());
    if (parts < 2 || !copyExpressions(parts - 1))
        return false;
    // The last part ends where the catalog ended when the scan began.
    const qint64 end = extent.bytesFrom(0);
    std::atomic<bool> stop{false};
    std::vector<std::unique_ptr<PartitionBuffer>> buffers;
    std::vector<std::thread> threads;
    const auto stopAll = [&] {
        stop = true;
        for (auto& buffer : buffers)
            buffer->wake();
        for (std::thread& thread : threads)
            thread.join();
    };
    try {
        for (int k = 1; k < parts; ++k) {
            buffers.push_back(std::make_unique<PartitionBuffer>(stop, HeldBytes / (parts - 1),
                                                                m_sink.wantsRecords(), m_sink.matchFilter()));
            PartitionBuffer* buffer = buffers.back().get();
            const Slots copies{m_copies[size_t(k - 1)][0].get(), m_copies[size_t(k - 1)][1].get(),
                               m_copies[size_t(k - 1)][2].get()};
            const qint64 from = starts[size_t(k)];
            const qint64 to = k + 1 < parts ? starts[size_t(k + 1)] : end;
            threads.emplace_back([this, fd, from, to, origin = starts[0], copies, buffer] {
                RecordScanner scanner(m_options, copies, *buffer);
                const ScanReport part = scanner.runRange(fd, from, to, origin);
                buffer->close(part, scanner.endedOnCtrlZ());
            });
        }
    } catch (const std::system_error&) {
        // No thread to be had: nothing was reported yet, so the plain scan can take over.
        stopAll();
        return false;
    }
    RecordScanner first(m_options, m_slots, m_sink);
    *report = first.runRange(fd, starts[0], starts[1], starts[0]);
    bool ended = first.endedOnCtrlZ();
    for (auto& buffer : buffers) {
        // After a part that was cut short, the later ones hold no record of the catalog as it was.
        if (report->aborted || report->readError || ended || report->catalogChanged)
            break;
        PartReporter(m_options, m_sink).report(*buffer, report);
        ended = buffer->endedOnCtrlZ();
    }
    stopAll();
    return true;
}
