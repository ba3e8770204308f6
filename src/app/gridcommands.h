#pragma once

#include <QObject>

#include <functional>

class QAction;
class QFont;
class QMenu;
class QPoint;
class ResultsGrid;
class TFormEditRecord;

// The commands on the results grid: its popup menu popGrid and the Edit menu's Cut, Copy, Delete,
// Clear and Select All, which share the popup's handlers, and its Next Match and Previous Match. Each handler
// is thin: it calls the Results operation that does the work. The enabling of the Edit menu as a whole
// belongs to Results::updateMenus; the popup's own enabling and visibility rules live here.
class GridCommands final : public QObject
{
    Q_OBJECT

public:
    // editMenu: the window's (empty) Edit menu, filled here.
    GridCommands(ResultsGrid* grid, QMenu* editMenu, QObject* parent = nullptr);

    QMenu* popGrid;
    QAction* popGridEdit;
    QAction* popGridShowInCatalog;
    QAction* popGridEditSeperator;
    QAction* popGridCut;
    QAction* popGridCopy;
    QAction* popGridDelete;
    QAction* popGridSelectAll;
    QAction* popGridFont;

    QMenu* mnuEdit;
    QAction* mnuEditCut;
    QAction* mnuEditCopy;
    QAction* mnuEditDelete;
    QAction* mnuEditClear;
    QAction* mnuEditSelectAll;
    QAction* mnuEditNextMatch;
    QAction* mnuEditPreviousMatch;

    void setEditRecord(TFormEditRecord* editor) { m_editRecord = editor; }
    // Called with the font the font dialog's Apply button hands over; the window decides what it
    // applies to.
    void setFontApply(std::function<void(const QFont&)> apply) { m_fontApply = std::move(apply); }

    // While a search fills the grid, no command may change its rows (Edit Record, Cut, Delete,
    // Clear); looking, copying and selecting stay open.
    void setSearching(bool searching);
    // The popup's enabling and visibility for the grid as it is now.
    void popGridPopup();
    // Keeps the popup's rules (and so its keyboard shortcuts) in step with the grid's rows and
    // selection; called once the grid has its model.
    void watchGrid();

    void showRecordEditor();
    // Opens the catalog viewer at the current row's line (a row no search filled has none).
    void showInCatalog();
    void cutClick();
    void copyClick();
    void deleteClick();
    void clearClick();
    void selectAllClick();
    void popGridFontClick();
    // F3 / Shift+F3: the next / previous row holding a highlight of the first keyword.
    void nextMatchClick();
    void previousMatchClick();

private:
    void showPopup(const QPoint& position);
    void enableEditMenuRowCommands(bool rowsChosen);

    ResultsGrid* m_grid;
    TFormEditRecord* m_editRecord = nullptr;
    bool m_searching = false;
    std::function<void(const QFont&)> m_fontApply;
};
