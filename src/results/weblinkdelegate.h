#pragma once

#include "matchhighlighter.h"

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

protected:
    // The parts of the cell's text to draw highlighted; none here.
    virtual QList<HighlightSpan> highlights(const QModelIndex& index, const QString& text) const;
};
