#pragma once

#include "filepath.h"
#include "regularexpression.h"
#include "resultsgrid.h"

#include <QMainWindow>

#include <array>

class CatalogListWidget;
class CatalogPanel;
class GridCommands;
class KeywordPanel;
class QAction;
class QMenu;
class QScrollArea;
class QSplitter;
class QStatusBar;
class ReplaceDialog;
class ResultsPrinting;
class SearchPanel;
class TFormChangePrices;
class TFormEditRecord;
class TFormOptions;
class TFormSynonymList;
struct SettingsTargets;

// The main window: the results grid above a splitter, the catalog, keyword and search groups
// below it, the status bar. It creates the collaborators in order, wires the panels' commands,
// runs searches and takes dropped files as catalogs.
class TFormMain final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFormMain(QWidget* parent = nullptr);
    ~TFormMain() override;

    static constexpr int DesignedGridHeight = 225;
    static constexpr int SplitterMinimum = 200;

    ResultsGrid* grdResults;
    QSplitter* Splitter;
    QStatusBar* statusBar;
    CatalogPanel* frameCatalogs;
    KeywordPanel* frameKeywords;
    SearchPanel* frameSearch;
    CatalogListWidget* lstCatalogs;

    QMenu* mnuFile;
    QAction* mnuAddCatalog;
    QAction* mnuSaveResults;
    QAction* mnuAppendResults;
    QAction* mnuPrintSettings;
    QAction* mnuPrint;
    QAction* mnuExit;
    QMenu* mnuEdit;
    QAction* mnuEditUndo;
    QAction* mnuEditRedo;
    QAction* mnuEditReplace;
    QMenu* mnuTools;
    QAction* mnuOptions;
    QAction* mnuSynonymEditor;
    QAction* mnuChangePrices;
    QMenu* mnuHelp;
    QAction* mnuHelpContents;
    QAction* mnuAbout;

    // The expression slots the keywords are compiled into.
    std::array<RegularExpression, 3> expressionSlots;

    // The synonym list window, created after the main window.
    void setSynonymList(TFormSynonymList* list) { m_synonymList = list; }
    // The options dialog of Tools > Options..., created after the main window.
    void setOptions(TFormOptions* options) { m_options = options; }
    ResultsPrinting* printing() const { return m_printing; }

    // Tools > Synonym Editor... and Help > About Tolvane: each opening is a new dialog.
    void mnuSynonymEditorClick();
    void mnuAboutClick();
    // The Change Prices dialog of Tools > Change Prices..., created after the main window.
    void setChangePrices(TFormChangePrices* changePrices) { m_changePrices = changePrices; }
    // Edit > Replace...: modeless, it keeps its texts while the program runs.
    ReplaceDialog* replaceDialog = nullptr;

    // The record editor, created once after the main window.
    void setEditRecord(TFormEditRecord* editor);
    // The grid's popup menu and the Edit menu's commands.
    GridCommands* gridCommands() const { return m_gridCommands; }

    // Which control the font dialog's Apply button serves: 0 the grid, 1 the catalog list; set
    // when either popup menu opens.
    int fontTarget = 0;
    void FontDialogApply(const QFont& font);

    // Starts a search; the window stays live while it runs, and searchFinished says its end.
    void cmdSearchClick();
    void cmdAbortSearchClick();
    void cmdClearClick();
    // The session ends (SIGTERM, SIGHUP, the logout): any box or dialog open is closed, the search
    // stops, and the window closes as File > Exit closes it, writing its settings.
    void endSession();
    // Files named on the command line that could not be added, each with why.
    void reportUnaddable(const QStringList& files);
    // Adds dropped files as ticked catalogs, in drop order.
    void addDroppedFiles(const QList<FilePath>& paths);
    // The vertical size the window's content needs: grid (without the height a maximised window
    // adds), splitter, the lower groups, status bar.
    int updateScrollRange();
    // The smallest window that shows everything uncut: the window's minimum size once shown.
    QSize smallestUsableSize() const;

Q_SIGNALS:
    void searchFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createMenus();
    void createResultsCommands();
    // Edit > Undo and Redo at the top of the Edit menu, over the grid's undo stack.
    void createUndoCommands();
    void bindCollaborators();
    void initMainWindowState();
    SettingsTargets settingsTargets() const;
    void disableSearchControls();
    int contentMinimumWidth() const;
    int gridMinimumHeight() const;
    int lowerMinimumHeight() const;
    int chosenGridHeight() const;
    int maximisedExtraHeight() const;
    void growGridWithWindow();
    void keepChosenGridHeight();
    void enableSearchControls();
    void searchEnded();

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_lower = nullptr;
    TFormSynonymList* m_synonymList = nullptr;
    TFormOptions* m_options = nullptr;
    ResultsPrinting* m_printing = nullptr;
    TFormChangePrices* m_changePrices = nullptr;

    GridCommands* m_gridCommands = nullptr;
    bool m_shownOnce = false;
};
