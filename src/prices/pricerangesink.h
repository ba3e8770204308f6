#pragma once

#include "pricerange.h"
#include "scansink.h"

// Passes on only the matches whose price lies in a range. It stands between the scan and the
// real sink, so the price is looked for only in records that already passed the keywords.
class PriceRangeSink final : public ScanSink
{
public:
    PriceRangeSink(ScanSink& next, const PriceRange& range, const PriceEngine& engine)
        : m_next(next), m_range(range), m_engine(engine), m_symbols(engine.byteSymbols())
    {
    }

    void match(QByteArrayView record, qint64 recordNumber) override;
    bool refresh(qint64 recordCount, qint64 bytePosition) override;
    bool pulse(qint64 recordCount, qint64 bytePosition) override;
    // The same price test, with an engine of its own, for a thread of a split scan.
    std::unique_ptr<MatchFilter> matchFilter() const override;

private:
    ScanSink& m_next;
    PriceRange m_range;
    PriceEngine m_engine;
    PriceEngine::ByteSymbols m_symbols;
};
