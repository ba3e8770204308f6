#include "results.h"

#include "matchhighlighter.h"
#include "recordtext.h"
#include "resultsclipboard.h"
#include "resultsgrid.h"
#include "resultsmodel.h"
#include "resultsoutput.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPointer>
#include <QTableView>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The grid's row 0 is the caption row, which the view draws as its header, so result row r is
// model row r - 1. Every conversion between the two goes through these two functions.
constexpr int FixedRows = 1;

int modelRow(qint64 gridRow)
{
    return int(gridRow - FixedRows);
}

int gridRow(int modelRow)
{
    return modelRow + FixedRows;
}

struct GridBindings
{
    QPointer<QTableView> grid;
    QPointer<ResultsModel> model;
    std::array<QPointer<QAction>, 4> actions;
    std::shared_ptr<const MatchHighlighter> highlighter;
};

GridBindings& bindings()
{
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
    delete bound.model.data();
    bound.grid = grid;
    bound.actions = {editMenu, saveResults, appendResults, changePrices};
    bound.model = new ResultsModel(grid);

    QItemSelectionModel* oldSelection = grid->selectionModel();
    grid->setModel(bound.model);
    delete oldSelection;
    // Deleting works on the selection's rectangle of rows, so the user may only select one.
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Column "#" numbers the results; a row header would show a second, different numbering
    // once rows are deleted.
    grid->verticalHeader()->hide();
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
    const qint64 first = startRow < 0 ? rowCount() : std::max<qint64>(startRow, gridRow(0));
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
    if (model())
        model()->clear();
    updateMenus();
}

void Results::deleteSelected()
{
    const std::optional<Selection> rows = selection();
    if (rows && model())
        model()->removeRows(modelRow(rows->top), rows->bottom - rows->top + 1);
    updateMenus();
}

void Results::selectAll()
{
    if (rowCount() > FixedRows)
        selectRows(gridRow(0), rowCount() - 1);
    else if (grid())
        grid()->clearSelection();
}

void Results::selectRow(int row)
{
    if (!grid() || row < gridRow(0) || row >= rowCount())
        return;
    grid()->selectionModel()->setCurrentIndex(model()->index(modelRow(row), 0),
                                              QItemSelectionModel::NoUpdate);
    selectRows(row, row);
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
    for (const QItemSelectionRange& range : selected) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
    }
    return Selection{gridRow(top), gridRow(bottom)};
}

int Results::currentRow()
{
    if (!grid() || !grid()->currentIndex().isValid())
        return 0;
    return gridRow(grid()->currentIndex().row());
}

void Results::updateMenus()
{
    const bool haveResults = rowCount() > FixedRows;
    for (QAction* action : bindings().actions) {
        if (action)
            action->setEnabled(haveResults);
    }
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
    int row = current > 0 ? modelRow(current) + step : (forward ? 0 : rows - 1);
    QByteArray converted;
    for (; row >= 0 && row < rows; row += step) {
        // The record as the grid shows it, in UTF-8 without a copy when it is UTF-8 already.
        if (marks->holdsFirstKeyword(RecordText::asUtf8(model()->recordBytes(row), &converted)))
            return gridRow(row);
    }
    return 0;
}

bool Results::selectMatchRow(bool forward)
{
    const int row = findMatchRow(forward);
    if (row == 0)
        return false;
    selectRow(row);
    grid()->scrollTo(grid()->currentIndex());
    return true;
}

void Results::copySelectionToClipboard()
{
    const std::optional<Selection> rows = selection();
    if (!rows || !model() || rows->top < gridRow(0) || rows->bottom >= rowCount())
        return;
    QList<int> columns;
    for (int visual = 0; visual < ResultsModel::ColumnCount; ++visual)
        columns << grid()->horizontalHeader()->logicalIndex(visual);
    auto* data = new QMimeData;
    // Both names carry the same (shared) bytes: some programs ask for the one, some for the other.
    const QByteArray text =
        ResultsClipboard::plainText(*model(), modelRow(rows->top), modelRow(rows->bottom), columns);
    data->setData(QStringLiteral("text/plain;charset=utf-8"), text);
    data->setData(QStringLiteral("text/plain"), text);
    data->setData(QStringLiteral("text/html"),
                  ResultsClipboard::html(*model(), modelRow(rows->top), modelRow(rows->bottom), columns));
    QGuiApplication::clipboard()->setMimeData(data);
}

void Results::selectRows(int top, int bottom)
{
    const QItemSelection rect(model()->index(modelRow(top), 0),
                              model()->index(modelRow(bottom), ResultsModel::ColumnCount - 1));
    grid()->selectionModel()->select(rect, QItemSelectionModel::ClearAndSelect);
}
