#pragma once

#include "printoptions.h"

#include <QDateTime>
#include <QString>

#include <array>

// The texts along the top and bottom edges of one printed page: the header, the footer, the date,
// the time and the page number, each at its chosen place. Texts sharing a place are joined with two
// spaces, in that order.
class PageTexts final
{
public:
    PageTexts(const PrintOptions& options, int page, int pageCount, const QDateTime& printedAt);

    // The text at position; empty for PagePosition::None or a place nothing was put.
    QString at(PagePosition position) const;
    bool anyAtTop() const;
    bool anyAtBottom() const;

    // "3/12" (or "3" without the count) with the chosen prefix; page counts from 1.
    static QString pageNumber(const PrintOptions& options, int page, int pageCount);

private:
    void put(PagePosition position, const QString& text);

    std::array<QString, 6> m_texts;
};
