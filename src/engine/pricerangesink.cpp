/*
 * Passes on only the matches whose price m_range accepts; refresh and pulse go straight through to
 * the next sink.
 */
#include "pricerangesink.h"

void PriceRangeSink::match(QByteArrayView record, qint64 recordNumber)
{
    if (m_range.holdsPriceOf(record, m_engine, m_symbols))
        m_next.match(record, recordNumber);
}

bool PriceRangeSink::refresh(qint64 recordCount, qint64 bytePosition)
{
    return m_next.refresh(recordCount, bytePosition);
}

bool PriceRangeSink::pulse(qint64 recordCount, qint64 bytePosition)
{
    return m_next.pulse(recordCount, bytePosition);
}
