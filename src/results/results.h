#pragma once

#include "keywordmanager.h"
#include "recordlist.h"
#include "resultsmodel.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

class MatchHighlighter;
class QAction;
class QTableView;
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
    // ResultsModel it owns.
    static void bindControls(QTableView* grid, QAction* editMenu, QAction* saveResults,
                             QAction* appendResults, QAction* changePrices);
    static QTableView* grid();
    static ResultsModel* model();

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
    static void clearGrid();
    static void deleteSelected();
    static void selectAll();
    static void selectRow(int row);
    // The selection rectangle's rows; none when no row is drawn selected.
    static std::optional<Selection> selection();
    // The row of the grid's current cell; 0 when there is none.
    static int currentRow();
    static void updateMenus();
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
    // columns in the order the grid shows them.
    static void copySelectionToClipboard();

    // What a saved results file holds besides the records: the search info line, each record's
    // result number and its catalog's file name. Set by the options.
    static inline bool saveSearchInfo = true;
    static inline bool saveResultNumber = true;
    static inline bool saveFileName = true;

private:
    static void selectRows(int top, int bottom);
};
