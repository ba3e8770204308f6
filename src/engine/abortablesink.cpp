#include "abortablesink.h"

void AbortableSink::match(QByteArrayView record, qint64 recordNumber)
{
    m_target.match(record, recordNumber);
}

bool AbortableSink::refresh(qint64 recordCount, qint64 bytePosition)
{
    // The target hears of every refresh, aborted or not: a progress bar or a printer keeps step.
    return m_target.refresh(recordCount, bytePosition) && !m_abort.load(std::memory_order_relaxed);
}

bool AbortableSink::pulse(qint64 recordCount, qint64 bytePosition)
{
    return m_target.pulse(recordCount, bytePosition) && !m_abort.load(std::memory_order_relaxed);
}

bool AbortableSink::wantsRecords() const
{
    return m_target.wantsRecords();
}

std::unique_ptr<MatchFilter> AbortableSink::matchFilter() const
{
    return m_target.matchFilter();
}
