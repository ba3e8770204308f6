#include "weblinkdelegate.h"

#include "weblinks.h"

#include <QApplication>
#include <QPainter>

void WebLinkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    const QList<WebLinks::Span> links = WebLinks::find(text);
    if (links.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The cell without its text (background, selection, focus), then the text piece by piece.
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

    painter->save();
    painter->setClipRect(textRect);
    int x = textRect.left();
    qsizetype at = 0;
    auto draw = [&](qsizetype start, qsizetype length, bool isLink) {
        if (length <= 0 || x > textRect.right())
            return;
        const QString piece = text.mid(start, length);
        const QFont& font = isLink ? linkFont : cell.font;
        painter->setFont(font);
        painter->setPen(isLink ? link : plain);
        const QRect pieceRect(x, textRect.top(), textRect.right() - x + 1, textRect.height());
        painter->drawText(pieceRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece);
        x += QFontMetrics(font).horizontalAdvance(piece);
    };
    for (const WebLinks::Span& span : links) {
        draw(at, span.start - at, false);
        draw(span.start, span.length, true);
        at = span.start + span.length;
    }
    draw(at, text.size() - at, false);
    painter->restore();
}
