#pragma once

#include "matchhighlighter.h"
#include "printoptions.h"
#include "printpagination.h"
#include "textwrap.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QSizeF>

#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class ResultsModel;

// One printed column: the model column and its width on screen, in the screen's pixels.
struct PrintColumn
{
    int column = 0;
    double widthPixels = 0;
};

// Paints the results grid's pages: every result row, with the caption row, the title on the first
// page, the header, footer, date, time and page numbers in the margins, and the chosen borders.
// Alternate row banding is a screen aid and is not printed.
//
// Pages are laid out in units of 1/720 inch: the caller scales its painter to that (a printer, a
// preview on screen), so the page looks the same on every device. Laying out measures only what
// decides the page breaks; a page's rows are read and drawn when that page is painted.
class GridPrinter final
{
public:
    static constexpr double UnitsPerInch = 720;
    static double unitsFromMm(double mm) { return mm / 25.4 * UnitsPerInch; }

    // Pages of more than this many rows report progress and may be cancelled while they print.
    using Progress = std::function<bool(int pagesDone, int pagesToPrint)>;
    enum class Outcome
    {
        Printed,
        Cancelled,
        Failed
    };

    GridPrinter(const ResultsModel& model, const PrintOptions& options, const QList<PrintColumn>& columns,
                double screenDpi, const QDateTime& printedAt = QDateTime::currentDateTime());
    ~GridPrinter();
    Q_DISABLE_COPY_MOVE(GridPrinter)

    // The matches to mark in the Record column, on the highlight's background (null: none). The
    // print settings decide whether the caller hands one over.
    void setHighlighter(std::shared_ptr<const MatchHighlighter> highlighter)
    {
        m_highlighter = std::move(highlighter);
    }
    const std::shared_ptr<const MatchHighlighter>& highlighter() const { return m_highlighter; }

    // Lays the grid out on paper of this size (in points, as QPageLayout gives it).
    void layOut(const QSizeF& paperPoints);
    int pageCount() const { return m_pagination.pageCount(); }
    const PrintPagination& pagination() const { return m_pagination; }
    QSizeF paperSize() const { return m_paper; }

    // Paints page (from 0) on a painter scaled to units.
    void paintPage(QPainter& painter, int page) const;

    // Prints the printer's page range (every page when none was chosen) on the printer's paper.
    // progress, when given, hears of each page printed; false from it cancels the print.
    Outcome print(QPrinter& printer, const Progress& progress = {});

private:
    struct Band
    {
        QFont font;
        double lineHeight = 0;
        double ascent = 0;
    };
    static Band bandFor(const QFont& font);
    void layOutColumns();
    int recordLines(int row) const;
    void paintMargins(QPainter& painter, int page) const;
    double paintTitle(QPainter& painter, double y) const;
    double paintCaptions(QPainter& painter, double y) const;
    double paintRow(QPainter& painter, int row, double y) const;
    void paintMarks(QPainter& painter, const QString& line, const QList<HighlightSpan>& spans, double x,
                    double top) const;
    void paintBorders(QPainter& painter, const QList<double>& rowEdges) const;
    bool isWrapped(int index) const;

    const ResultsModel& m_model;
    PrintOptions m_options;
    QList<PrintColumn> m_columns;
    double m_screenDpi;
    QDateTime m_printedAt;

    Band m_grid;
    Band m_caption;
    Band m_margin;
    Band m_title;
    std::unique_ptr<TextWrap> m_wrap;
    std::shared_ptr<const MatchHighlighter> m_highlighter;

    QSizeF m_paper;
    double m_left = 0;
    double m_right = 0;
    double m_bodyTop = 0;
    double m_bodyBottom = 0;
    double m_cellPadding = 0;
    double m_rowPadding = 0;
    QList<double> m_columnLeft; // x of each printed column's left edge, and the grid's right edge last
    int m_recordIndex = -1;     // the printed column that wraps, -1 when none does
    QStringList m_titleLines;
    PrintPagination m_pagination;
};
