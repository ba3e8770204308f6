#pragma once

#include <QWidget>

class QListWidget;
class TKeyword;

// The small always-on-top window behind a keyword box's "Show synonyms" button: it lists the
// synonyms the last search used for that box. The main window keeps one for the program's life;
// closing it only hides it, and the next button click refills and shows the same window.
class TFormSynonymList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormSynonymList)

public:
    explicit TFormSynonymList(QWidget* parent = nullptr);

    // Fills the window with box's synonyms, one a line in their stored order, titles it after the
    // box's text, and shows it without blocking (raised if it was already open).
    void showFor(const TKeyword* box);

    QListWidget* lstSynonyms() const { return m_lstSynonyms; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void centreOnParent();

    QListWidget* m_lstSynonyms = nullptr;
    bool m_placed = false;
};
