#pragma once

#include "matchhighlighter.h"
#include "weblinks.h"

#include <QStyledItemDelegate>

// Draws the web addresses in a cell as links (the palette's link colour, underlined), and the
// spans a subclass names on the match highlight's background; cells with neither are drawn as
// usual.
class WebLinkDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The link drawn under pos (viewport coordinates) in the cell of option and index, as written
    // in the cell; empty where no link is drawn.
    QString linkAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) const;

protected:
    // A run of the cell's text drawn in one style, and where it is drawn.
    struct Piece
    {
        qsizetype start = 0;
        qsizetype length = 0;
        qsizetype link = -1; // the index of its link among the cell's links; -1: plain text
        bool mark = false;
        QRect rect;
    };
    // The cell cleared of its text, where its text goes, and the pieces the text is drawn in (none
    // when it holds neither a link nor a highlight: the cell is then drawn as usual).
    struct Layout
    {
        QStyleOptionViewItem cell;
        QRect textRect;
        QString text;
        QList<WebLinks::Span> links;
        QList<Piece> pieces;
    };
    Layout layOut(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The parts of the cell's text to draw highlighted; none here.
    virtual QList<HighlightSpan> highlights(const QModelIndex& index, const QString& text) const;
};
