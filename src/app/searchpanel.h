#pragma once

#include <QGroupBox>

class QLabel;
class QPushButton;

// The "Search" group of the main window: the counts of the last run and the Search, Abort and
// Clear All buttons.
class SearchPanel final : public QGroupBox
{
    Q_OBJECT

public:
    explicit SearchPanel(QWidget* parent = nullptr);

    QLabel* lblSearched;
    QLabel* lblSearchedCount;
    QLabel* lblMatches;
    QLabel* lblMatchesCount;
    QLabel* lblSearchTime;
    QLabel* lblSearchTimeCount;
    QPushButton* cmdSearch;
    QPushButton* cmdAbortSearch;
    QPushButton* cmdClear;

    // Search and Clear All while idle, Abort while a search runs.
    void setSearching(bool searching);
};
