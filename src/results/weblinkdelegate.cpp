#include "weblinkdelegate.h"

#include "highlightcolour.h"
#include "weblinks.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {

bool inside(qsizetype at, qsizetype start, qsizetype length)
{
    return at >= start && at < start + length;
}

} // namespace

QList<HighlightSpan> WebLinkDelegate::highlights(const QModelIndex&, const QString&) const
{
    return {};
}

void WebLinkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    const QList<WebLinks::Span> links = WebLinks::find(text);
    const QList<HighlightSpan> marks = highlights(index, text);
    if (links.isEmpty() && marks.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The cell without its text (background, selection, focus), then the text piece by piece: a
    // piece ends wherever a link or a highlight begins or ends.
    cell.text.clear();
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    const QRect textRect =
        style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).adjusted(2, 0, -2, 0);

    const bool selected = cell.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QColor plain = cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor link = selected ? plain : cell.palette.color(group, QPalette::Link);
    QFont linkFont = cell.font;
    linkFont.setUnderline(true);

    QList<qsizetype> edges{0, text.size()};
    for (const WebLinks::Span& span : links)
        edges << span.start << span.start + span.length;
    for (const HighlightSpan& span : marks)
        edges << span.start << span.end();
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    painter->save();
    painter->setClipRect(textRect);
    int x = textRect.left();
    for (qsizetype i = 0; i + 1 < edges.size() && x <= textRect.right(); ++i) {
        const qsizetype start = edges[i];
        const qsizetype length = std::min(edges[i + 1], text.size()) - start;
        if (length <= 0)
            continue;
        const bool isLink = std::any_of(links.begin(), links.end(), [&](const WebLinks::Span& span) {
            return inside(start, span.start, span.length);
        });
        const bool isMark = std::any_of(marks.begin(), marks.end(), [&](const HighlightSpan& span) {
            return inside(start, span.start, span.length);
        });
        const QString piece = text.mid(start, length);
        const QFont& font = isLink ? linkFont : cell.font;
        const int width = QFontMetrics(font).horizontalAdvance(piece);
        if (isMark) {
            // Dark text on the highlight, selected or not, so a match reads the same in every row.
            painter->fillRect(QRect(x, textRect.top(), width, textRect.height()), MatchHighlightColour());
        }
        painter->setFont(font);
        painter->setPen(isMark ? (isLink ? MatchHighlightLinkColour() : MatchHighlightTextColour())
                               : (isLink ? link : plain));
        const QRect pieceRect(x, textRect.top(), textRect.right() - x + 1, textRect.height());
        painter->drawText(pieceRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece);
        x += width;
    }
    painter->restore();
}
