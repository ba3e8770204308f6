#pragma once

#include <QStyledItemDelegate>

// Draws a catalog's item: highlighted when the catalog is ticked, red when it is not and its file
// could not be opened at the last search, plain otherwise; the name without its extension when
// extensions are hidden. The look comes from the catalog manager, not from the item.
class CatalogItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // "a.b.txt" -> "a.b"; a name without a dot stays as it is.
    static QString withoutExtension(const QString& name);
};
