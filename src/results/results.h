#pragma once

#include "keywordmanager.h"
#include "recordlist.h"
#include "resultsmodel.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MatchHighlighter;
class QAction;
class QTableView;
class QUndoStack;
class ResultsModel;

// Two roles. An instance is a store of matched records with the keyword settings that found
// them: each catalog keeps one for its last scan, and the catalog manager keeps the master one
// for the whole run. Copies are independent.
//
// The static side is the only way the program changes the results grid. It counts rows as the
// user sees them: row 0 is the caption row and result row r (from 1) is the r-th result, so an
// empty grid has a row count of 1.
class Results
{
public:
    Results() = default;
    explicit Results(const QString& name);

    RecordList lines;
    KeywordManager searchInfo;
    QString name; // the catalog's name, or "CatalogManager" for the master results; never shown

    qsizetype add(QByteArrayView record);
    void clear();
    qsizetype count() const { return lines.count(); }
    const RecordList& getLines() const { return lines; }
    void addLines(const RecordList& other);
    // Takes the keyword settings from the bound keyword panel.
    void captureSearchInfo();

    // File > Save Results and File > Append Results: the grid as shown, described by this
    // store's keyword settings.
    void save() const;
    void append() const;

    // The rows Top..Bottom of the grid's selection rectangle.
    struct Selection
    {
        int top = 0;
        int bottom = 0;
    };

    // Binds the grid and the four actions that need results (any may be null). The grid gets a
    // ResultsModel it owns, and the stack of the steps that can be undone on it.
    static void bindControls(QTableView* grid, QAction* editMenu, QAction* saveResults,
                             QAction* appendResults, QAction* changePrices);
    static QTableView* grid();
    static ResultsModel* model();
    // Every change to the grid's rows a user makes goes on it; a new search empties it.
    static QUndoStack* undoStack();
    // The commands inside the Edit menu that work on rows: enabled only while there are rows,
    // though the menu itself stays open to Undo and Redo.
    static void setRowCommands(const QList<QAction*>& actions);

    // Grid row r (from 1) is model row r - 1.
    static int modelRow(qint64 gridRow) { return int(gridRow - FixedRows); }
    static int gridRow(int modelRow) { return modelRow + FixedRows; }

    static int rowCount();
    static QString cell(int col, int row);
    static void setCell(int col, int row, const QString& text);
    // Writes column col of the rows from startRow on (negative: after the last row; 0: the first
    // result row), growing the grid as needed: text in every row when it is non-empty, else the
    // list's records in order. An empty list changes nothing.
    static void fillColumn(const RecordList& list, int col, qint64 startRow, const QString& text);
    static void renumber();
    // The rows from startRow on were found at those lines of catalog (see fillColumn for startRow).
    static void fillOrigins(std::deque<qint64> lines, qint64 startRow, const CatalogStamp& catalog);
    // Where the record of grid row `row` was found; none for a row no search filled.
    static std::optional<ResultsModel::Origin> origin(int row);
    // Empties the grid for good: nothing on the undo stack stays valid.
    static void clearGrid();
    // The changes a user makes, each one step on the undo stack named by what ("Change Prices").
    // The records of the grid rows: records[i] becomes the record of rows[i].
    static void changeRecords(const QString& what, const std::vector<int>& rows, RecordList records);
    // Grid rows top..bottom go; alongside(true) runs after they went and alongside(false) after an
    // undo brought them back.
    static void removeRows(const QString& what, int top, int bottom,
                           std::function<void(bool)> alongside = {});
    static void deleteSelected(const QString& what = QStringLiteral("Delete"));
    // Selects grid rows top..bottom, top the current row, scrolled into view.
    static void showRows(int top, int bottom);
    static void selectAll();
    static void selectRow(int row);
    // The selection rectangle's rows; none when no row is drawn selected.
    static std::optional<Selection> selection();
    // The row of the grid's current cell; 0 when there is none.
    static int currentRow();
    static void updateMenus();
    // While a search fills the grid, the commands that need results stay disabled.
    static void setSearching(bool searching);
    static void focusGrid();
    // The highlights of the last search's matches, drawn by the grid's Record column, the record
    // editor and the print; set when a search starts (null: none).
    static void setHighlighter(std::shared_ptr<const MatchHighlighter> highlighter);
    static std::shared_ptr<const MatchHighlighter> highlighter();
    // The nearest row after (forward) or before the current one whose record holds a highlight of
    // the first keyword; 0 when there is none. Without a current row the walk starts at an end.
    static int findMatchRow(bool forward);
    // Edit > Next Match (F3) and Previous Match (Shift+F3): that row becomes the current, selected
    // row, scrolled into view. False, with nothing changed, when there is none.
    static bool selectMatchRow(bool forward);

    // Puts the selected rows on the clipboard as TAB-separated text and as an HTML table, the
    // columns in the order the grid shows them; both are made only when a program asks for them.
    static void copySelectionToClipboard();

    // What a saved results file holds besides the records: the search info line, each record's
    // result number and its catalog's file name. Set by the options.
    static inline bool saveSearchInfo = true;
    static inline bool saveResultNumber = true;
    static inline bool saveFileName = true;

private:
    static constexpr int FixedRows = 1;
    static void selectRows(int top, int bottom);
    // Rows top..bottom selected, top the current row; false when they are not all result rows.
    static bool selectFrom(int top, int bottom);
};
