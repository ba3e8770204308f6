#include "tkeyword.h"

#include <QKeyEvent>

TKeyword::TKeyword(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // The history is managed by the keyword code, not by Enter in the edit field.
    setInsertPolicy(QComboBox::NoInsert);
    // Inline completion would change the text as typed (and its letter case) behind the user's back.
    setCompleter(nullptr);
    setMaxVisibleItems(8);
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
    Q_EMIT keyDown(event->key(), event->modifiers());
    QComboBox::keyPressEvent(event);
}
