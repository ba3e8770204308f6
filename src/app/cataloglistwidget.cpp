#include "cataloglistwidget.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>

CatalogListWidget::CatalogListWidget(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::MultiSelection);
    setUniformItemSizes(true);
}

void CatalogListWidget::mousePressEvent(QMouseEvent* event)
{
    QListWidgetItem* item = itemAt(event->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    if (!item)
        return;
    setCurrentItem(item, QItemSelectionModel::NoUpdate);
    if (event->button() == Qt::LeftButton)
        Q_EMIT toggleRequested();
    else if (event->button() == Qt::RightButton)
        Q_EMIT madeCurrent(item->text());
}

void CatalogListWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void CatalogListWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CatalogListWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is two clicks: the second toggles back, as two single clicks would.
    mousePressEvent(event);
}

QAction* CatalogListWidget::commandFor(const QKeyEvent* key) const
{
    const QKeySequence pressed(key->keyCombination());
    for (QAction* action : actions()) {
        if (action->shortcut().matches(pressed) == QKeySequence::ExactMatch)
            return action;
    }
    return nullptr;
}

bool CatalogListWidget::event(QEvent* event)
{
    // A key both the list and the window bind would reach neither ("ambiguous shortcut"): claiming
    // it here turns it into a key press for the list.
    if (event->type() == QEvent::ShortcutOverride && commandFor(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QListWidget::event(event);
}

void CatalogListWidget::keyPressEvent(QKeyEvent* event)
{
    if (QAction* command = commandFor(event)) {
        if (command->isEnabled())
            command->trigger();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (currentItem())
            Q_EMIT toggleRequested();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        event->ignore();
        return;
    }
    // Moving the current item must not select anything on the way.
    const QAbstractItemView::SelectionMode mode = selectionMode();
    setSelectionMode(QAbstractItemView::NoSelection);
    QListWidget::keyPressEvent(event);
    setSelectionMode(mode);
}
