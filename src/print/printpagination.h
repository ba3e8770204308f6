#pragma once

#include <functional>
#include <vector>

// Which result rows go on which printed page. Heights are in any one unit. A row is its lines of
// text plus its padding; the first page may hold less (a title above the rows), and each page
// starts with the caption row when it is repeated.
//
// When every row is one line the page starts are computed, not stored, so a million rows cost
// nothing to paginate; otherwise one pass over the rows' line counts finds where each page starts.
class PrintPagination final
{
public:
    struct Metrics
    {
        double firstPageBody = 0; // room for the caption row and rows on the first page
        double otherPageBody = 0; // ... and on every later page
        double captionHeight = 0;
        bool captionOnEveryPage = true;
        double lineHeight = 1;
        double rowPadding = 0; // above and below a row's text together
    };
    // Lines of text of result row `row` (from 0); at least 1.
    using LineCount = std::function<int(int row)>;

    // Without lineCount every row is one line.
    void paginate(int rowCount, const Metrics& metrics, const LineCount& lineCount = {});

    // At least 1: a grid without result rows prints its caption row on one page.
    int pageCount() const;
    // The result rows of page (from 0): firstRow(page) <= row < endRow(page).
    int firstRow(int page) const;
    int endRow(int page) const;
    int pageOfRow(int row) const;
    double rowHeight(int lines) const { return lines * m_metrics.lineHeight + m_metrics.rowPadding; }

private:
    double roomForRows(int page) const;
    int rowsThatFit(double room) const;

    Metrics m_metrics;
    int m_rowCount = 0;
    bool m_fixed = true;
    // Fixed line heights: rows on the first page and on each later one.
    int m_firstRows = 1;
    int m_otherRows = 1;
    // Otherwise: the first row of every page.
    std::vector<int> m_starts;
};
