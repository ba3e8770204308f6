/*
 * Gives the synonym grid's key column a bold font on the menu's window colour, and turns Enter in
 * a cell editor into three steps: keep the text, close the editor and emit enterPressed. The
 * dialog answers enterPressed by moving to the next cell.
 */
#include "synonymcelldelegate.h"

#include <QApplication>
#include <QKeyEvent>

SynonymCellDelegate::SynonymCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void SynonymCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != 0)
        return;
    option->font.setBold(true);
    // The metrics are rebuilt after bolding, so the text is measured with the bold font actually
    // drawn.
    option->fontMetrics = QFontMetrics(option->font);
    option->backgroundBrush = QApplication::palette("QMenu").brush(QPalette::Window);
}

bool SynonymCellDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT commitData(editor);
            Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
            Q_EMIT enterPressed();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
