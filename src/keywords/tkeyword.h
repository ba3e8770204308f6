#pragma once

#include <QComboBox>

// A keyword box: an editable combo box whose list is the keyword history and which remembers the
// synonyms the last search found for its text. The "Show synonyms" button beside it is shown while
// the box shows synonyms.
class TKeyword : public QComboBox
{
    Q_OBJECT

public:
    explicit TKeyword(QWidget* parent = nullptr);

    QWidget* synonymsButton = nullptr; // not owned; set when the keyword panel is bound
    QString synonyms;                  // last synonyms found, joined by "|"

    // synonyms with every "|" replaced by separator.
    QString getSynonyms(QChar separator) const;

    // The hint shown as the box's tooltip while showHint is on.
    void setHint(const QString& hint);
    QString hint() const { return m_hint; }
    void setShowHint(bool show);
    bool showHint() const { return m_showHint; }

Q_SIGNALS:
    // Every key press in the box (the edit field included), and every Ctrl+Shift one in its open list,
    // for the keyword panel's shortcuts; a modifier key pressed on its own is none.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool isModifierKey(int key);

    QString m_hint;
    bool m_showHint = false;
};
