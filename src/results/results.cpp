/*
 * Implements both sides of Results. Instance methods forward to the record list, the keyword
 * settings and the output writer. Static methods drive one grid through a file-wide GridBindings,
 * and bindControls must run before they can act; until then many of them return early or give
 * empty values. They take grid rows, with row 0 as the caption, and convert them with modelRow
 * before calling the model. Row changes go onto the undo stack as RecordsChangeCommand or
 * RowsRemovalCommand steps, and updateMenus keeps the bound actions in step with the row count,
 * the search state and the stack.
 */
#include "results.h"

#include "matchhighlighter.h"
#include "recordschangecommand.h"
#include "recordtext.h"
#include "resultsgrid.h"
#include "resultsmimedata.h"
#include "resultsmodel.h"
#include "resultsoutput.h"
#include "rowsremovalcommand.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <QUndoStack>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Everything the static side works on; QPointer members become null when their object is deleted
// elsewhere, which is why uses check them.
struct GridBindings
{
    QPointer<QTableView> grid;
    QPointer<ResultsModel> model;
    // Ordered editMenu, saveResults, appendResults, changePrices; updateMenus relies on index 0
    // being the Edit menu.
    std::array<QPointer<QAction>, 4> actions;
    QList<QPointer<QAction>> rowCommands;
    QPointer<QUndoStack> undo;
    std::shared_ptr<const MatchHighlighter> highlighter;
    // While true, updateMenus disables every bound action whatever the row count.
    bool searching = false;
};

GridBindings& bindings()
{
    // Created on first use and shared by every static call for the life of the program.
    static GridBindings bound;
    return bound;
}

} // namespace

Results::Results(const QString& name) : name(name) {}

qsizetype Results::add(QByteArrayView record)
{
    return lines.add(record);
}

void Results::clear()
{
    lines.clear();
}

void Results::addLines(const RecordList& other)
{
    lines.append(other);
}

void Results::captureSearchInfo()
{
    searchInfo.capture();
}

void Results::save() const
{
    ResultsOutput::save(*this);
}

void Results::append() const
{
    ResultsOutput::append(*this);
}

void Results::bindControls(QTableView* grid, QAction* editMenu, QAction* saveResults, QAction* appendResults,
                           QAction* changePrices)
{
    GridBindings& bound = bindings();
    // A second binding drops the previous model, and with it the undo stack parented to it and the
    // connections made on that stack.
    delete bound.model.data();
    bound.grid = grid;
    bound.actions = {editMenu, saveResults, appendResults, changePrices};
    bound.model = new ResultsModel(grid);
    // Parented to the model, so the stack lives exactly as long as the model it undoes changes on.
    bound.undo = new QUndoStack(bound.model);
    // Whether Undo or Redo is possible decides if the Edit menu stays enabled on an empty grid.
    QObject::connect(bound.undo, &QUndoStack::canUndoChanged, bound.model, [] { updateMenus(); });
    QObject::connect(bound.undo, &QUndoStack::canRedoChanged, bound.model, [] { updateMenus(); });

    // setModel leaves the grid's old selection model alive, so it is taken before the swap and
    // deleted after.
    QItemSelectionModel* oldSelection = grid->selectionModel();
    grid->setModel(bound.model);
    delete oldSelection;
    // Deleting works on the selection's rectangle of rows, so the user may only select one.
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Column "#" numbers the results; a row header would show a second, different numbering
    // once rows are deleted.
    grid->verticalHeader()->hide();
    // Only the ResultsGrid subclass draws highlights; a highlighter set before binding reaches it
    // here.
    if (auto* results = qobject_cast<ResultsGrid*>(grid))
        results->setHighlighter(bound.highlighter);
}

QTableView* Results::grid()
{
    return bindings().grid;
}

ResultsModel* Results::model()
{
    return bindings().model;
}

QUndoStack* Results::undoStack()
{
    return bindings().undo;
}

void Results::setRowCommands(const QList<QAction*>& actions)
{
    // Kept as QPointer so an action deleted later is skipped instead of touched.
    bindings().rowCommands.clear();
    for (QAction* action : actions)
        bindings().rowCommands.append(action);
    updateMenus();
}

// With no model bound this is gridRow(0), which is 1: the caption row alone.
int Results::rowCount()
{
    // A count is the row just past the last one, in either numbering.
    return gridRow(model() ? model()->rowCount() : 0);
}

QString Results::cell(int col, int row)
{
    return model() ? model()->cellText(col, modelRow(row)) : QString();
}

void Results::setCell(int col, int row, const QString& text)
{
    if (model())
        model()->setCell(col, modelRow(row), text);
}

void Results::fillColumn(const RecordList& list, int col, qint64 startRow, const QString& text)
{
    if (list.isEmpty() || !model())
        return;
    // With 5 result rows, startRow -1 starts at grid row 6, just past the last, and 0 starts at
    // grid row 1.
    qint64 first = startRow;
    if (first < 0)
        first = rowCount();
    else if (first == 0)
        first = gridRow(0);
    model()->fill(col, modelRow(first), list, text);
}

void Results::fillOrigins(std::deque<qint64> lines, qint64 startRow, const CatalogStamp& catalog)
{
    if (lines.empty() || !model())
        return;
    // A negative start goes after the last row, and 0 is raised to grid row 1.
    const qint64 first = startRow < 0 ? rowCount() : std::max<qint64>(startRow, gridRow(0));
    // Every line needs an existing row, or the whole list is dropped: 3 lines from row 5 need rows
    // 5 through 7, a row count of at least 8.
    if (first + qint64(lines.size()) <= rowCount())
        model()->setOrigins(modelRow(first), std::move(lines), catalog);
}

std::optional<ResultsModel::Origin> Results::origin(int row)
{
    return model() ? model()->origin(modelRow(row)) : std::nullopt;
}

void Results::renumber()
{
    if (model())
        model()->renumber();
}

void Results::clearGrid()
{
    // The stack is emptied first because its steps refer to model rows that the clear removes.
    if (undoStack())
        undoStack()->clear();
    if (model())
        model()->clear();
    updateMenus();
}

void Results::changeRecords(const QString& what, const std::vector<int>& rows, RecordList records)
{
    if (rows.empty() || !undoStack())
        return;
    // The command keeps model rows, so the grid numbering is converted once here rather than on
    // each redo and undo.
    std::vector<int> modelRows;
    modelRows.reserve(rows.size());
    for (int row : rows)
        modelRows.push_back(modelRow(row));
    undoStack()->push(new RecordsChangeCommand(what, std::move(modelRows), std::move(records)));
}

void Results::removeRows(const QString& what, int top, int bottom, std::function<void(bool)> alongside)
{
    // Refuses a range that touches the caption or runs past the last result: rows 1 to 3 need a
    // row count of at least 4.
    if (!undoStack() || top < gridRow(0) || bottom < top || bottom >= rowCount())
        return;
    // The count is inclusive: rows 2 to 4 remove 3 rows.
    undoStack()->push(new RowsRemovalCommand(what, modelRow(top), bottom - top + 1, std::move(alongside)));
}

void Results::deleteSelected(const QString& what)
{
    if (const std::optional<Selection> rows = selection())
        removeRows(what, rows->top, rows->bottom);
    updateMenus();
}

void Results::showRows(int top, int bottom)
{
    if (selectFrom(top, bottom))
        grid()->scrollTo(grid()->currentIndex());
}

void Results::selectAll()
{
    // More rows than the caption means at least one result; otherwise the grid only loses its
    // selection.
    if (rowCount() > FixedRows)
        selectRows(gridRow(0), rowCount() - 1);
    else if (grid())
        grid()->clearSelection();
}

void Results::selectRow(int row)
{
    selectFrom(row, row);
}

std::optional<Results::Selection> Results::selection()
{
    if (!grid())
        return std::nullopt;
    // Only rows drawn selected: a current row nobody sees chosen is no target for a command.
    const QItemSelection selected = grid()->selectionModel()->selection();
    if (selected.isEmpty())
        return std::nullopt;
    int top = selected.first().top();
    int bottom = selected.first().bottom();
    // The smallest top and largest bottom over every range, so a selection in pieces still gives
    // one rectangle of rows.
    for (const QItemSelectionRange& range : selected) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
    }
    return Selection{gridRow(top), gridRow(bottom)};
}

int Results::currentRow()
{
    // Row 0 is the caption and never a result, so it also means "no current row".
    if (!grid() || !grid()->currentIndex().isValid())
        return 0;
    return gridRow(grid()->currentIndex().row());
}

void Results::setSearching(bool searching)
{
    bindings().searching = searching;
    updateMenus();
}

void Results::updateMenus()
{
    if (bindings().searching) {
        // Their shortcuts reach them even inside a disabled menu: each is disabled itself.
        for (QAction* action : bindings().actions) {
            if (action)
                action->setEnabled(false);
        }
        for (QAction* action : bindings().rowCommands) {
            if (action)
                action->setEnabled(false);
        }
        return;
    }
    // True only with at least one result row beyond the caption.
    const bool haveResults = rowCount() > FixedRows;
    for (QAction* action : bindings().actions) {
        if (action)
            action->setEnabled(haveResults);
    }
    for (QAction* action : bindings().rowCommands) {
        if (action)
            action->setEnabled(haveResults);
    }
    // An emptied grid can still be brought back, so the Edit menu stays open to Undo and Redo.
    const QUndoStack* undo = undoStack();
    if (QAction* editMenu = bindings().actions[0]; editMenu && undo && (undo->canUndo() || undo->canRedo()))
        editMenu->setEnabled(true);
}

void Results::focusGrid()
{
    if (grid())
        grid()->setFocus();
}

void Results::setHighlighter(std::shared_ptr<const MatchHighlighter> highlighter)
{
    bindings().highlighter = std::move(highlighter);
    if (auto* results = qobject_cast<ResultsGrid*>(grid()))
        results->setHighlighter(bindings().highlighter);
}

std::shared_ptr<const MatchHighlighter> Results::highlighter()
{
    return bindings().highlighter;
}

int Results::findMatchRow(bool forward)
{
    const MatchHighlighter* marks = bindings().highlighter.get();
    if (!marks || !model())
        return 0;
    const int rows = model()->rowCount();
    const int current = currentRow();
    const int step = forward ? 1 : -1;
    // Going forward from grid row 5, the walk starts at model row 5, which is grid row 6. Without
    // a current row it starts at model row 0 going forward, or at the last row going back.
    int row = current > 0 ? modelRow(current) + step : (forward ? 0 : rows - 1);
    // One conversion buffer reused for every record the walk decodes.
    QByteArray converted;
    for (; row >= 0 && row < rows; row += step) {
        // The record as the grid shows it, in UTF-8 without a copy when it is UTF-8 already.
        if (marks->holdsFirstKeyword(RecordText::asUtf8(model()->recordBytes(row), &converted)))
            return gridRow(row);
    }
    // The walk stops at the end it moves toward and does not wrap around.
    return 0;
}

bool Results::selectMatchRow(bool forward)
{
    const int row = findMatchRow(forward);
    if (row == 0)
        return false;
    selectRow(row);
    // selectRow made the found row current through selectFrom, so currentIndex points at it.
    grid()->scrollTo(grid()->currentIndex());
    return true;
}

void Results::copySelectionToClipboard()
{
    const std::optional<Selection> rows = selection();
    if (!rows || !model() || rows->top < gridRow(0) || rows->bottom >= rowCount())
        return;
    QList<int> columns;
    // Visual positions are mapped to logical columns, so a column order the user dragged carries
    // into the copy.
    for (int visual = 0; visual < ResultsModel::ColumnCount; ++visual)
        columns << grid()->horizontalHeader()->logicalIndex(visual);
    auto* data =
        new ResultsMimeData(CopiedRows(*model(), modelRow(rows->top), modelRow(rows->bottom)), columns);
    // The clipboard takes ownership of the mime data object.
    QGuiApplication::clipboard()->setMimeData(data);
}

bool Results::selectFrom(int top, int bottom)
{
    if (!grid() || top < gridRow(0) || bottom < top || bottom >= rowCount())
        return false;
    // NoUpdate moves the current cell without touching the selection, which selectRows then
    // replaces.
    grid()->selectionModel()->setCurrentIndex(model()->index(modelRow(top), 0),
                                              QItemSelectionModel::NoUpdate);
    selectRows(top, bottom);
    return true;
}

void Results::selectRows(int top, int bottom)
{
    // Spans every column so whole rows are selected; there is no bounds check here, so callers
    // pass only result rows.
    const QItemSelection rect(model()->index(modelRow(top), 0),
                              model()->index(modelRow(bottom), ResultsModel::ColumnCount - 1));
    grid()->selectionModel()->select(rect, QItemSelectionModel::ClearAndSelect);
}
