/*
 * Appends each match to the caller's record list and line deque, and passes scan positions from
 * both refresh and pulse to the progress callback, at most once per interval.
 */
#include "catalogrowssink.h"

namespace {

constexpr qint64 ProgressIntervalMs = 15;

} // namespace

CatalogRowsSink::CatalogRowsSink(RecordList& records, std::deque<qint64>& lines, Progress progress)
    : m_records(records), m_lines(lines), m_progress(std::move(progress))
{
}

void CatalogRowsSink::match(QByteArrayView record, qint64 recordNumber)
{
    m_records.add(record);
    m_lines.push_back(recordNumber);
}

bool CatalogRowsSink::refresh(qint64, qint64 bytePosition)
{
    tell(bytePosition);
    return true;
}

bool CatalogRowsSink::pulse(qint64, qint64 bytePosition)
{
    tell(bytePosition);
    return true;
}

void CatalogRowsSink::tell(qint64 bytePosition)
{
    // An unstarted timer means nothing has been told yet, so the first position always goes out;
    // each later one waits at least 15 ms after the last.
    if (m_progress && (!m_sinceTold.isValid() || m_sinceTold.elapsed() >= ProgressIntervalMs)) {
        m_progress(bytePosition);
        m_sinceTold.start();
    }
}
