/*
 * Keeps only the matches whose price lies in the range: match() forwards such a record to the next
 * sink, while refresh() and pulse() pass through. matchFilter() gives a thread of a split scan a
 * PriceFilter with copies of the range, engine and symbols.
 */
#include "pricerangesink.h"

void PriceRangeSink::match(QByteArrayView record, qint64 recordNumber)
{
    if (m_range.holdsPriceOf(record, m_engine, m_symbols))
        m_next.match(record, recordNumber);
}

namespace {
class PriceFilter final : public MatchFilter
{
public:
    PriceFilter(const PriceRange& range, const PriceEngine& engine)
        : m_range(range), m_engine(engine), m_symbols(engine.byteSymbols())
    {
    }
    bool keeps(QByteArrayView record) override { return m_range.holdsPriceOf(record, m_engine, m_symbols); }

private:
    PriceRange m_range;
    // Held by value, so each filter finds prices with an engine of its own.
    PriceEngine m_engine;
    PriceEngine::ByteSymbols m_symbols;
};
} // namespace

std::unique_ptr<MatchFilter> PriceRangeSink::matchFilter() const
{
    return std::make_unique<PriceFilter>(m_range, m_engine);
}

bool PriceRangeSink::refresh(qint64 recordCount, qint64 bytePosition)
{
    return m_next.refresh(recordCount, bytePosition);
}

bool PriceRangeSink::pulse(qint64 recordCount, qint64 bytePosition)
{
    return m_next.pulse(recordCount, bytePosition);
}
