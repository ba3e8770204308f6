/*
 * Builds the strings for one page's margins from the print options, the page number and the print
 * time. The constructor puts each text at its chosen position in a fixed order, and the queries
 * read the six slots back by position.
 */
#include "pagetexts.h"

#include <QLocale>

PageTexts::PageTexts(const PrintOptions& options, int page, int pageCount, const QDateTime& printedAt)
{
    put(options.headerPosition, options.header);
    put(options.footerPosition, options.footer);
    // The C locale: a stored format prints the same whatever the machine's language.
    put(options.datePosition, QLocale::c().toString(printedAt.date(), options.dateFormat));
    put(options.timePosition, QLocale::c().toString(printedAt.time(), options.timeFormat));
    put(options.pageNumberPosition, pageNumber(options, page, pageCount));
}

QString PageTexts::pageNumber(const PrintOptions& options, int page, int pageCount)
{
    // The page is printed as given: prefix "Page ", page 3, separator "/" and count 12 give "Page
    // 3/12".
    QString text = options.pageNumberPrefix + QString::number(page);
    if (options.pageCountShown)
        text += options.pageNumberSeparator + QString::number(pageCount);
    return text;
}

void PageTexts::put(PagePosition position, const QString& text)
{
    if (position == PagePosition::None || text.isEmpty())
        return;
    // PagePosition::None is 0, so subtracting one maps TopLeft..TopRight to slots 0..2 and
    // BottomLeft..BottomRight to 3..5, the ranges anyAtTop and anyAtBottom test.
    QString& slot = m_texts[size_t(position) - 1];
    slot = slot.isEmpty() ? text : slot + QStringLiteral("  ") + text;
}

QString PageTexts::at(PagePosition position) const
{
    return position == PagePosition::None ? QString() : m_texts[size_t(position) - 1];
}

bool PageTexts::anyAtTop() const
{
    return !(m_texts[0].isEmpty() && m_texts[1].isEmpty() && m_texts[2].isEmpty());
}

bool PageTexts::anyAtBottom() const
{
    return !(m_texts[3].isEmpty() && m_texts[4].isEmpty() && m_texts[5].isEmpty());
}
