#pragma once

#include <QStyledItemDelegate>

// Draws the web addresses in a cell as links (the palette's link colour, underlined); cells
// without one are drawn as usual.
class WebLinkDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
