#pragma once

#include "scansink.h"

#include <atomic>

// Passes a scan's calls on to the sink that receives them, and stops the scan at its next refresh
// or pulse once the run it belongs to is aborted (from any thread).
class AbortableSink final : public ScanSink
{
public:
    AbortableSink(ScanSink& target, const std::atomic<bool>& abort) : m_target(target), m_abort(abort) {}

    void match(QByteArrayView record, qint64 recordNumber) override;
    bool refresh(qint64 recordCount, qint64 bytePosition) override;
    bool pulse(qint64 recordCount, qint64 bytePosition) override;
    bool wantsRecords() const override;
    std::unique_ptr<MatchFilter> matchFilter() const override;

private:
    ScanSink& m_target;
    const std::atomic<bool>& m_abort;
};
