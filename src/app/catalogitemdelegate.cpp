/*
 * Paints each catalog list item from the catalog manager's state, not from the item's own
 * selection: the item's text is looked up as a catalog name, its ticked and openable flags pick
 * the colours, and the manager's extensions setting picks the text shown. With no manager yet, or
 * a name that matches no catalog, the item is drawn in the palette's base colours with its full
 * name. The size hint always measures the full name, so the item keeps its width when extensions
 * are hidden.
 */
#include "catalogitemdelegate.h"

#include "catalogmanager.h"
#include "tolvaneexception.h"

#include <QPainter>

QString CatalogItemDelegate::withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Requiring dot > 0 keeps a name whose only dot is its first character whole, so ".txt" stays
    // ".txt" instead of becoming empty.
    return dot > 0 ? name.left(dot) : name;
}

void CatalogItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const QString name = index.data(Qt::DisplayRole).toString();
    bool ticked = false;
    bool openable = true;
    bool extensions = true;
    // The list can be painted before the manager exists, so every lookup is guarded and the
    // defaults stand.
    if (CatalogManager::hasInstance()) {
        CatalogManager& manager = CatalogManager::instance();
        extensions = manager.getDisplayExtensions();
        try {
            const Catalog& catalog = manager.findCatalog(name);
            ticked = catalog.isSelected();
            openable = catalog.isOpenable();
        } catch (const TolvaneException&) {
            // An item without a catalog is drawn plain.
        }
    }

    const QPalette& palette = option.palette;
    QColor background = palette.color(QPalette::Base);
    QColor text = palette.color(QPalette::Text);
    // Ticked is tested first, so a ticked catalog whose file failed to open is drawn highlighted,
    // not red.
    if (ticked) {
        background = palette.color(QPalette::Highlight);
        text = palette.color(QPalette::HighlightedText);
    } else if (!openable) {
        background = QColor(255, 0, 0);
    }
    painter->save();
    painter->fillRect(option.rect, background);
    // The focus frame is drawn in the text colour, so it shows on the highlighted and the red
    // backgrounds alike.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(text, 1, Qt::DotLine));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->setPen(text);
    painter->setFont(option.font);
    // Two pixels of left padding; the sizeHint's extra 6 pixels leave room for this and the frame.
    painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      extensions ? name : withoutExtension(name));
    painter->restore();
}

QSize CatalogItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // One line of the list's font; the width lets the list scroll to the longest name.
    const QString name = index.data(Qt::DisplayRole).toString();
    return QSize(option.fontMetrics.horizontalAdvance(name) + 6, option.fontMetrics.height() + 2);
}
