/*
 * Carries one catalog's matches from a reader thread to the reporting thread in batches. The
 * scanning side calls match, refresh and pulse, then close; a refresh, or a batch reaching
 * BatchBytes, moves the filling batch onto a ready queue, first waiting while the queued weight
 * exceeds capacity. The reporting side calls take, which waits up to waitMs. The wait flags let
 * each side notify only while the other sleeps.
 */
#include "partitionbuffer.h"

#include <chrono>

namespace {
// A batch goes over early when its records grow this large, so that long records cannot pile up.
constexpr qsizetype BatchBytes = 1 << 20;

qsizetype weight(const PartitionBuffer::Batch& batch)
{
    // Each match weighs its entry too, so matches without records still count against capacity.
    return batch.bytes.size() + qsizetype(batch.matches.size() * sizeof(PartitionBuffer::Match));
}
} // namespace

PartitionBuffer::PartitionBuffer(const std::atomic<bool>& stop, qsizetype capacity, bool keepRecords,
                                 std::unique_ptr<MatchFilter> filter)
    : m_stop(stop), m_capacity(capacity), m_keepRecords(keepRecords), m_filter(std::move(filter))
{
}

void PartitionBuffer::match(QByteArrayView record, qint64 recordNumber)
{
    // A dropped record neither enters the buffer nor advances testedThrough.
    if (m_filter && !m_filter->keeps(record))
        return;
    if (!m_keepRecords)
        record = {};
    // The offset is taken before the append, so it marks the record's start.
    m_filling.matches.push_back({recordNumber, m_filling.bytes.size(), record.size()});
    m_filling.bytes.append(record.data(), record.size());
    m_filling.testedThrough = recordNumber;
    if (m_filling.bytes.size() >= BatchBytes)
        handOver(false);
}

bool PartitionBuffer::refresh(qint64 recordCount, qint64 bytePosition)
{
    m_filling.testedThrough = recordCount;
    m_filling.position = bytePosition;
    // Even an empty batch goes over, carrying its record count and position.
    handOver(false);
    return !m_stop.load(std::memory_order_relaxed);
}

bool PartitionBuffer::pulse(qint64, qint64)
{
    return !m_stop.load(std::memory_order_relaxed);
}

void PartitionBuffer::close(const ScanReport& report, bool endedOnCtrlZ)
{
    m_filling.testedThrough = report.recordCount;
    // The last batch never waits for room, so close always completes.
    handOver(true);
    std::lock_guard lock(m_mutex);
    m_report = report;
    m_endedOnCtrlZ = endedOnCtrlZ;
    m_closed = true;
    if (m_takerWaits)
        m_changed.notify_all();
}

void PartitionBuffer::handOver(bool last)
{
    std::unique_lock lock(m_mutex);
    // The reporting side takes the parts in file order: a later part waits for it here.
    if (!last && m_readyBytes > m_capacity && !m_stop.load()) {
        m_giverWaits = true;
        m_changed.wait(lock, [this] { return m_readyBytes <= m_capacity || m_stop.load(); });
        m_giverWaits = false;
    }
    // Kept so a later batch without a refresh still carries the last position.
    const qint64 position = m_filling.position;
    m_readyBytes += weight(m_filling);
    m_ready.push_back(std::move(m_filling));
    m_filling = Batch{};
    m_filling.position = position;
    if (m_takerWaits)
        m_changed.notify_all();
}

PartitionBuffer::Next PartitionBuffer::take(Batch* batch, int waitMs)
{
    std::unique_lock lock(m_mutex);
    if (m_ready.empty() && !m_closed) {
        m_takerWaits = true;
        m_changed.wait_for(lock, std::chrono::milliseconds(waitMs),
                           [this] { return !m_ready.empty() || m_closed; });
        m_takerWaits = false;
    }
    // Closed only once the queue is drained; a timeout gives Waiting.
    if (m_ready.empty())
        return m_closed ? Next::Closed : Next::Waiting;
    *batch = std::move(m_ready.front());
    m_ready.pop_front();
    m_readyBytes -= weight(*batch);
    if (m_giverWaits)
        m_changed.notify_all();
    return Next::Batch;
}

bool PartitionBuffer::settled() const
{
    std::lock_guard lock(m_mutex);
    // True when nothing more comes until the taker acts: closed, or waiting for room.
    return m_closed || m_giverWaits;
}

void PartitionBuffer::wake()
{
    std::lock_guard lock(m_mutex);
    // Only wakes the waiters; their predicates decide whether to go on.
    m_changed.notify_all();
}
