#pragma once

#include "priceengine.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The prices a search keeps: a record matches only when its price (found as the price change finds
// it) lies between the two bounds, both included. Either bound may be missing; a record without a
// price never lies in a range. Bounds are fixed-point values, as PriceEngine keeps amounts.
class PriceRange
{
public:
    std::optional<qint64> minimum;
    std::optional<qint64> maximum;

    bool isSet() const { return minimum.has_value() || maximum.has_value(); }
    bool contains(qint64 price) const { return (!minimum || price >= *minimum) && (!maximum || price <= *maximum); }
    // Whether the record's price, found by engine under its symbols (symbols: engine.byteSymbols()),
    // lies in the range. engine keeps what it found, so one engine serves one caller at a time.
    // Inline, as the scan asks it of every match.
    bool holdsPriceOf(QByteArrayView record, PriceEngine& engine, const PriceEngine::ByteSymbols& symbols) const
    {
        const std::optional<qint64> price = engine.findPriceValue(record, symbols);
        return price && contains(*price);
    }

    // What read() makes of two boxes: the range, or the message and the box at fault (0: the
    // lower bound's, 1: the upper one's).
    struct Reading;
    // The range two boxes ask for, their texts read as the locale writes numbers (blank: no bound).
    // Refused when a bound is no number or the lower one is above the upper one; the message names
    // where the bound was typed by fromName or toName ("the Price from box", "--price-min").
    static Reading read(const PriceEngine& engine, QStringView fromText, QStringView toText,
                        const QString& fromName, const QString& toName);

    friend bool operator==(const PriceRange&, const PriceRange&) = default;
};

struct PriceRange::Reading
{
    std::optional<PriceRange> range;
    QString error;
    int faultyBound = -1;
};
