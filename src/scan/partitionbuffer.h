#pragma once

#include "catalogscan.h"
#include "scansink.h"

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// The matches of one part of a split scan, passed from the thread that scans the part to the thread
// that reports them. The scanning side is the part's ScanSink: it hands its matches over in batches,
// at each of its refresh points, and waits while the reporting side is far behind, so that what is
// held between the two stays within the capacity.
class PartitionBuffer final : public ScanSink
{
public:
    struct Match
    {
        qint64 number; // counts from 1 within the part
        qsizetype offset;
        qsizetype length;
    };
    struct Batch
    {
        QByteArray bytes; // the matched records, one after another
        std::vector<Match> matches;
        qint64 testedThrough = 0; // the records of the part tested when the batch was handed over
        qint64 position = 0;      // and how far into the catalog they reach
    };

    // stop: set by the reporting side when the scan ends early; the part's scan then stops too.
    // keepRecords false: the matches are handed over as numbers alone, with empty records.
    // filter: when given, only the matches it keeps are handed over.
    PartitionBuffer(const std::atomic<bool>& stop, qsizetype capacity, bool keepRecords,
                    std::unique_ptr<MatchFilter> filter);

    // The scanning side.
    void match(QByteArrayView record, qint64 recordNumber) override;
    bool refresh(qint64 recordCount, qint64 bytePosition) override;
    bool pulse(qint64 recordCount, qint64 bytePosition) override;
    // The part is done: the last batch goes over, with the part's report.
    void close(const ScanReport& report, bool endedOnCtrlZ);

    // The reporting side: waits up to waitMs for the next batch.
    enum class Next
    {
        Batch,
        Closed, // every batch was taken and the part is done
        Waiting
    };
    Next take(Batch* batch, int waitMs);
    // Once take gave Closed.
    const ScanReport& report() const { return m_report; }
    bool endedOnCtrlZ() const { return m_endedOnCtrlZ; }
    // Wakes the scanning side if it waits for room, once the stop flag is set.
    void wake();
    // Whether the reporting side would find something to do now: the part is done, or its scan
    // waits for room. Until then it is still being scanned.
    bool settled() const;

private:
    void handOver(bool last);

    const std::atomic<bool>& m_stop;
    const qsizetype m_capacity;
    const bool m_keepRecords;
    const std::unique_ptr<MatchFilter> m_filter;
    Batch m_filling;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Who waits on m_changed now: a wake-up goes out only when someone waits for it (a futex wake
    // costs as much as scanning a few KB, and a small catalog hands over at every step).
    bool m_takerWaits = false;
    bool m_giverWaits = false;
    std::deque<Batch> m_ready;
    qsizetype m_readyBytes = 0;
    bool m_closed = false;
    ScanReport m_report;
    bool m_endedOnCtrlZ = false;
};
