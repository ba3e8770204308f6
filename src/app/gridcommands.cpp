/*
 * Builds the results grid's popup menu and fills the window's Edit menu, wiring both to shared
 * handlers that each forward to a Results or CatalogManager operation. popGridPopup recomputes the
 * popup's enabling from the row count, the selection and the searching flag, and also sets the
 * Edit menu's Cut, Copy and Delete from them. watchGrid keeps this current by listening to the
 * grid's model and selection model, and setSearching locks the row-changing commands while a
 * search fills the grid. Edit Record does nothing until setEditRecord is called, and the font
 * dialog's Apply does nothing until setFontApply is called.
 */
#include "gridcommands.h"

#include "catalogmanager.h"
#include "catalogviewer.h"
#include "common.h"
#include "dialogservice.h"
#include "results.h"
#include "resultsgrid.h"
#include "tformeditrecord.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>

GridCommands::GridCommands(ResultsGrid* grid, QMenu* editMenu, QObject* parent)
    : QObject(parent), mnuEdit(editMenu), m_grid(grid)
{
    // Parented to the grid, so the popup is deleted with it.
    popGrid = new QMenu(grid);
    popGrid->setObjectName(QStringLiteral("popGrid"));
    popGridEdit =
        popGrid->addAction(QStringLiteral("&Edit Record..."), this, &GridCommands::showRecordEditor);
    popGridShowInCatalog =
        popGrid->addAction(QStringLiteral("Show in &Catalog..."), this, &GridCommands::showInCatalog);
    popGridEditSeperator = popGrid->addSeparator();
    popGridCut = popGrid->addAction(QStringLiteral("Cu&t"), this, &GridCommands::cutClick);
    popGridCopy = popGrid->addAction(QStringLiteral("Co&py"), this, &GridCommands::copyClick);
    popGridDelete = popGrid->addAction(QStringLiteral("Delete"), this, &GridCommands::deleteClick);
    popGrid->addSeparator();
    popGridSelectAll = popGrid->addAction(QStringLiteral("&Select All"), this, &GridCommands::selectAllClick);
    popGrid->addSeparator();
    popGridFont = popGrid->addAction(QStringLiteral("Font..."), this, &GridCommands::popGridFontClick);

    // Cut, Copy and Delete act from the keyboard while the grid has the focus; Ctrl+A is the Edit
    // menu's, which reaches the grid from anywhere in the window.
    popGridCut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    popGridCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    popGridDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    // Added to the grid with WidgetShortcut, these keys fire only while the grid itself has the
    // focus, leaving Ctrl+X, Ctrl+C and Delete to the keyword boxes otherwise; a disabled action
    // ignores its key, so popGridPopup's enabling also governs the keyboard.
    for (QAction* action : {popGridCut, popGridCopy, popGridDelete}) {
        action->setShortcutContext(Qt::WidgetShortcut);
        grid->addAction(action);
    }
    popGridSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // This action lives only in the popup, so its Ctrl+A is shown there as a hint; the key is
    // served by mnuEditSelectAll below.
    popGridSelectAll->setShortcutContext(Qt::WidgetShortcut);

    // The Edit menu's Cut, Copy and Delete get no shortcuts: those keys belong to the grid's
    // actions above.
    mnuEditCut = mnuEdit->addAction(QStringLiteral("Cut"), this, &GridCommands::cutClick);
    mnuEditCopy = mnuEdit->addAction(QStringLiteral("Copy"), this, &GridCommands::copyClick);
    mnuEditDelete = mnuEdit->addAction(QStringLiteral("Delete"), this, &GridCommands::deleteClick);
    mnuEdit->addSeparator();
    mnuEditClear = mnuEdit->addAction(QStringLiteral("Clear"), this, &GridCommands::clearClick);
    mnuEditSelectAll = mnuEdit->addAction(QStringLiteral("&Select All"), this, &GridCommands::selectAllClick);
    mnuEditSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuEdit->addSeparator();
    mnuEditNextMatch = mnuEdit->addAction(QStringLiteral("&Next Match"), this, &GridCommands::nextMatchClick);
    mnuEditNextMatch->setShortcut(QKeySequence(Qt::Key_F3));
    mnuEditPreviousMatch =
        mnuEdit->addAction(QStringLiteral("Pre&vious Match"), this, &GridCommands::previousMatchClick);
    mnuEditPreviousMatch->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));

    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &GridCommands::showPopup);
    connect(popGrid, &QMenu::aboutToShow, this, &GridCommands::popGridPopup);
    connect(grid, &ResultsGrid::editRecordRequested, this, &GridCommands::showRecordEditor);
}

void GridCommands::showPopup(const QPoint& position)
{
    // The requested position is in the viewport's coordinates, not the grid's, hence the
    // viewport's mapping.
    popGrid->popup(m_grid->viewport()->mapToGlobal(position));
}

void GridCommands::setSearching(bool searching)
{
    m_searching = searching;
    // Clear exists only in the Edit menu, so it is set here; the popup's rules are then re-run for
    // the searching flag.
    mnuEditClear->setEnabled(!searching);
    popGridPopup();
}

void GridCommands::popGridPopup()
{
    // Row 0 is never acted on (the handlers below require currentRow() > 0), so it takes at least
    // two rows for one to be chosen.
    const bool hasRows = Results::rowCount() >= 2;
    const bool changeable = !m_searching;
    const std::optional<Results::Selection> selection = Results::selection();
    const bool selected = selection.has_value();
    // With top 3 and bottom 5, several rows are selected and the single-row commands (Edit Record,
    // Show in Catalog, their separator, Select All) are hidden.
    const bool several = selected && selection->bottom != selection->top;
    popGridEdit->setEnabled(hasRows && selected && changeable);
    popGridEdit->setVisible(!several);
    // Stays open while searching, since it only looks; it also needs the current row to have an
    // origin, which rows no search filled lack.
    popGridShowInCatalog->setEnabled(hasRows && selected &&
                                     Results::origin(Results::currentRow()).has_value());
    popGridShowInCatalog->setVisible(!several);
    popGridEditSeperator->setVisible(!several);
    popGridCopy->setEnabled(hasRows && selected);
    for (QAction* action : {popGridCut, popGridDelete})
        action->setEnabled(hasRows && selected && changeable);
    popGridSelectAll->setVisible(hasRows && !several);
    popGridFont->setEnabled(true);
    popGridFont->setVisible(true);
    // Keeps the Edit menu's row commands in step with the popup's.
    enableEditMenuRowCommands(hasRows && selected);
}

void GridCommands::enableEditMenuRowCommands(bool rowsChosen)
{
    // As in the popup: with no row drawn selected there is nothing for them to act on.
    mnuEditCopy->setEnabled(rowsChosen);
    for (QAction* action : {mnuEditCut, mnuEditDelete})
        action->setEnabled(rowsChosen && !m_searching);
}

void GridCommands::watchGrid()
{
    QAbstractItemModel* rows = m_grid->model();
    // Inserted, removed and reset rows change hasRows; selection and current-row changes change
    // the selection and origin.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(rows, signal, this, &GridCommands::popGridPopup);
    connect(rows, &QAbstractItemModel::modelReset, this, &GridCommands::popGridPopup);
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &GridCommands::popGridPopup);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &GridCommands::popGridPopup);
    // Run once now so the state is right before any signal arrives.
    popGridPopup();
}

void GridCommands::showRecordEditor()
{
    // Checked again here because editRecordRequested from the grid reaches this slot without going
    // through the action's enabled state.
    if (m_editRecord && Results::currentRow() > 0 && !m_searching)
        m_editRecord->exec();
}

void GridCommands::showInCatalog()
{
    const int row = Results::currentRow();
    if (row <= 0)
        return;
    if (const auto origin = Results::origin(row))
        CatalogViewer::showRecord(m_grid->window(), *origin);
    else
        ShowMessage(QStringLiteral("This row was not found by a search, so it has no line in a catalog."),
                    ApplicationTitle(), MessageIcon::Information);
}

void GridCommands::cutClick()
{
    // Copied first, while the rows to be deleted are still there to read.
    Results::copySelectionToClipboard();
    Results::deleteSelected(QStringLiteral("Cut"));
}

void GridCommands::copyClick()
{
    Results::copySelectionToClipboard();
}

void GridCommands::deleteClick()
{
    Results::deleteSelected();
}

void GridCommands::clearClick()
{
    CatalogManager::instance().clearResults();
}

void GridCommands::selectAllClick()
{
    Results::selectAll();
}

void GridCommands::popGridFontClick()
{
    // Only the dialog's Apply button uses this; it does nothing until setFontApply has been
    // called.
    const auto apply = [this](const QFont& font) {
        if (m_fontApply)
            m_fontApply(font);
    };
    // A font comes back only when one is chosen; otherwise the grid keeps its font.
    if (const auto font = DialogService::instance().chooseFont(m_grid->font(), QStringLiteral("Font"), apply))
        m_grid->setFont(*font);
}

void GridCommands::nextMatchClick()
{
    // A beep when there is no further matching row in that direction.
    if (!Results::selectMatchRow(true))
        QApplication::beep();
}

void GridCommands::previousMatchClick()
{
    if (!Results::selectMatchRow(false))
        QApplication::beep();
}
