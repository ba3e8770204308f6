/*
 * Paints item-view cells that hold web addresses or highlighted spans by splitting their text into
 * pieces, each drawn in one style, and finds the link under a point. layOut is shared by paint and
 * linkAt, so hit-testing uses the same piece rectangles that drawing uses; both calls lay the cell
 * out again each time. A subclass supplies the highlights; this class supplies none, so here only
 * links split the text.
 */
#include "weblinkdelegate.h"

#include "highlightcolour.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {

// A half-open range: inside(5, 3, 2) is false because the span covers only 3 and 4.
bool inside(qsizetype at, qsizetype start, qsizetype length)
{
    return at >= start && at < start + length;
}

} // namespace

QList<HighlightSpan> WebLinkDelegate::highlights(const QModelIndex&, const QString&) const
{
    return {};
}

WebLinkDelegate::Layout WebLinkDelegate::layOut(const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    Layout layout;
    layout.cell = option;
    initStyleOption(&layout.cell, index);
    // The text is taken after initStyleOption, so it is what the view would draw for the cell.
    const QString& text = layout.text = layout.cell.text;
    layout.links = WebLinks::find(text);
    const QList<HighlightSpan> marks = highlights(index, text);
    // No pieces are made here, and paint then draws the cell the standard way.
    if (layout.links.isEmpty() && marks.isEmpty())
        return layout;

    // The cell without its text (background, selection, focus), then the text piece by piece: a
    // piece ends wherever a link or a highlight begins or ends.
    layout.cell.text.clear();
    const QWidget* widget = layout.cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The style's text area, 2 pixels narrower at each side; pieces are laid out from its left
    // edge.
    const QRect textRect = layout.textRect =
        style->subElementRect(QStyle::SE_ItemViewItemText, &layout.cell, widget).adjusted(2, 0, -2, 0);
    QFont linkFont = layout.cell.font;
    linkFont.setUnderline(true);

    // For a 20-character text with a link at 4 of length 6 and a highlight at 7 of length 5, the
    // edges are 0, 4, 7, 10, 12, 20, giving the pieces plain, link, link and highlight, highlight,
    // plain.
    QList<qsizetype> edges{0, text.size()};
    for (const WebLinks::Span& span : layout.links)
        edges << span.start << span.start + span.length;
    for (const HighlightSpan& span : marks)
        edges << span.start << span.end();
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    int x = textRect.left();
    // Laying out stops once x passes the right edge, so text beyond it gets no pieces and linkAt
    // cannot find links there.
    for (qsizetype i = 0; i + 1 < edges.size() && x <= textRect.right(); ++i) {
        Piece piece;
        piece.start = edges[i];
        // Spans reaching past the text are cut at its end, and a piece left empty or negative is
        // skipped.
        piece.length = std::min(edges[i + 1], text.size()) - piece.start;
        if (piece.length <= 0)
            continue;
        const auto link =
            std::find_if(layout.links.begin(), layout.links.end(), [&](const WebLinks::Span& span) {
                // Every link boundary is an edge, so a piece lies wholly inside a link or wholly
                // outside it, and testing its start is enough.
                return inside(piece.start, span.start, span.length);
            });
        piece.link = link == layout.links.end() ? -1 : link - layout.links.begin();
        piece.mark = std::any_of(marks.begin(), marks.end(), [&](const HighlightSpan& span) {
            return inside(piece.start, span.start, span.length);
        });
        const QFont& font = piece.link >= 0 ? linkFont : layout.cell.font;
        // Link pieces are measured in the underlined font they are drawn in.
        const int width = QFontMetrics(font).horizontalAdvance(text.mid(piece.start, piece.length));
        piece.rect = QRect(x, textRect.top(), width, textRect.height());
        layout.pieces.append(piece);
        x += width;
    }
    return layout;
}

void WebLinkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const Layout layout = layOut(option, index);
    if (layout.pieces.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QStyleOptionViewItem& cell = layout.cell;
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Draws the background, selection and focus with the text cleared.
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    const bool selected = cell.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        cell.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QColor plain = cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    // In a selected row, links take the selected text colour.
    const QColor link = selected ? plain : cell.palette.color(group, QPalette::Link);
    QFont linkFont = cell.font;
    linkFont.setUnderline(true);

    painter->save();
    // The clip keeps the last piece from running past the text area.
    painter->setClipRect(layout.textRect);
    for (const Piece& piece : layout.pieces) {
        const bool isLink = piece.link >= 0;
        if (piece.mark) {
            // Dark text on the highlight, selected or not, so a match reads the same in every row.
            painter->fillRect(piece.rect, MatchHighlightColour());
        }
        painter->setFont(isLink ? linkFont : cell.font);
        painter->setPen(piece.mark ? (isLink ? MatchHighlightLinkColour() : MatchHighlightTextColour())
                                   : (isLink ? link : plain));
        // Each piece gets room up to the text area's right edge, not just its measured width; the
        // clip still bounds it.
        const QRect pieceRect(piece.rect.left(), piece.rect.top(),
                              layout.textRect.right() - piece.rect.left() + 1, piece.rect.height());
        painter->drawText(pieceRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          layout.text.mid(piece.start, piece.length));
    }
    painter->restore();
}

QString WebLinkDelegate::linkAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                                const QPoint& pos) const
{
    const Layout layout = layOut(option, index);
    for (const Piece& piece : layout.pieces) {
        // A piece partly past the right edge counts only where it is visible.
        if (piece.link >= 0 && piece.rect.contains(pos) && layout.textRect.contains(pos)) {
            const WebLinks::Span& span = layout.links[piece.link];
            // Returns the whole link, even when highlights split it into several pieces.
            return layout.text.mid(span.start, span.length);
        }
    }
    return {};
}
