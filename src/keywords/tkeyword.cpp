#include "tkeyword.h"

#include <QAbstractItemView>
#include <QKeyEvent>

TKeyword::TKeyword(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // The history is managed by the keyword code, not by Enter in the edit field.
    setInsertPolicy(QComboBox::NoInsert);
    // Inline completion would change the text as typed (and its letter case) behind the user's back.
    setCompleter(nullptr);
    setMaxVisibleItems(8);
    // While the history list is open it has the keyboard: the keys that opened it must reach the
    // keyword code from there too, or the same keys could never close it.
    view()->installEventFilter(this);
}

QString TKeyword::getSynonyms(QChar separator) const
{
    if (separator == QLatin1Char('|'))
        return synonyms;
    QString copy = synonyms;
    copy.replace(QLatin1Char('|'), separator);
    return copy;
}

void TKeyword::setHint(const QString& hint)
{
    m_hint = hint;
    setToolTip(m_showHint ? m_hint : QString());
}

void TKeyword::setShowHint(bool show)
{
    m_showHint = show;
    setToolTip(m_showHint ? m_hint : QString());
}

void TKeyword::keyPressEvent(QKeyEvent* event)
{
    if (!isModifierKey(event->key()))
        Q_EMIT keyDown(event->key(), event->modifiers());
    QComboBox::keyPressEvent(event);
}

// Ctrl or Shift pressed on its own is part of a key still to come, not a key of its own: where the
// platform counts a modifier in its own press (Ctrl pressed while Shift is held comes with both), it
// would otherwise toggle the list once for the modifier and once more for the key.
bool TKeyword::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

bool TKeyword::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
        if ((key->modifiers() & both) == both && !isModifierKey(key->key())) {
            Q_EMIT keyDown(key->key(), key->modifiers());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
