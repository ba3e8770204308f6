#pragma once

#include <QString>

#include <array>

// The keyword settings of one search: three texts as typed, three match-case flags, the two AND
// joins and the price range's two bounds as typed (blank: no bound). A plain value; the results
// keep one with every result set.
class KeywordSnapshot
{
public:
    std::array<QString, 3> keywords;
    std::array<bool, 3> matchCase{};
    std::array<bool, 2> andJoin{}; // andJoin[j]: AND was chosen between keyword j+1 and j+2
    QString priceFrom;
    QString priceTo;

    // "'car' [c]  AND 'red' [] ": the keywords in use, each with its case mark, and the joins.
    QString describe() const;
    // "{Price: 10 to 50}" when a price range is set ("from 10" or "up to 50" with one bound);
    // empty when none is.
    QString describePriceRange() const;

    friend bool operator==(const KeywordSnapshot&, const KeywordSnapshot&) = default;
};
