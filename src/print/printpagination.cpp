/*
 * Splits the result rows into printed pages, either by arithmetic when every row is one line or by
 * one greedy pass that stores the first row of each page. roomForRows gives the height left for
 * result rows on a page after its caption row, and rowsThatFit turns that into a count of one-line
 * rows. pageCount, firstRow, endRow and pageOfRow answer from whichever form paginate chose, so
 * paginate must run before them.
 */
#include "printpagination.h"

#include <algorithm>
#include <cmath>

namespace {

// Heights summed from millimetres are not exact: a row that fits to a billionth fits.
constexpr double Tolerance = 1e-9;

} // namespace

void PrintPagination::paginate(int rowCount, const Metrics& metrics, const LineCount& lineCount)
{
    m_metrics = metrics;
    m_rowCount = std::max(0, rowCount);
    m_fixed = !lineCount;
    m_starts.clear();
    if (m_fixed) {
        // Body 1000, caption 50, line height 40 and padding 10 give one-line rows of 50 and room
        // 950, so 19 rows fit on the first page.
        m_firstRows = rowsThatFit(roomForRows(0));
        m_otherRows = rowsThatFit(roomForRows(1));
        return;
    }
    // A row taller than a whole page still gets a page of its own, so every page moves on.
    m_starts.push_back(0);
    double used = 0;
    double room = roomForRows(0);
    for (int row = 0; row < m_rowCount; ++row) {
        const double height = rowHeight(std::max(1, lineCount(row)));
        // Breaking only when used > 0 puts at least one row on each page, however tall, so the
        // loop cannot leave a page empty.
        if (used > 0 && used + height > room + Tolerance) {
            m_starts.push_back(row);
            used = 0;
            room = roomForRows(1);
        }
        used += height;
    }
}

double PrintPagination::roomForRows(int page) const
{
    const bool caption = page == 0 || m_metrics.captionOnEveryPage;
    const double body = page == 0 ? m_metrics.firstPageBody : m_metrics.otherPageBody;
    return body - (caption ? m_metrics.captionHeight : 0);
}

int PrintPagination::rowsThatFit(double room) const
{
    const double height = rowHeight(1);
    if (height <= 0)
        return std::max(1, m_rowCount);
    // The tolerance keeps 950 / 50 computed as 18.999... from losing a row, and the floor of 1
    // keeps pages moving when a row is taller than the room.
    return std::max(1, int(std::floor(room / height + Tolerance)));
}

int PrintPagination::pageCount() const
{
    if (!m_fixed)
        return int(m_starts.size());
    if (m_rowCount <= m_firstRows)
        return 1;
    const long long rest = static_cast<long long>(m_rowCount) - m_firstRows;
    // Ceiling division over the rows after the first page: 100 rows, 19 first and 20 on each later
    // page leave 81, giving 1 + 5 = 6 pages; long long keeps rest + m_otherRows from overflowing
    // int.
    return 1 + int((rest + m_otherRows - 1) / m_otherRows);
}

int PrintPagination::firstRow(int page) const
{
    if (page <= 0)
        return 0;
    if (page >= pageCount())
        return m_rowCount;
    if (!m_fixed)
        return m_starts[size_t(page)];
    return int(std::min<long long>(m_rowCount, m_firstRows + static_cast<long long>(page - 1) * m_otherRows));
}

int PrintPagination::endRow(int page) const
{
    return page + 1 >= pageCount() ? m_rowCount : firstRow(page + 1);
}

int PrintPagination::pageOfRow(int row) const
{
    if (row < 0 || m_rowCount == 0)
        return 0;
    row = std::min(row, m_rowCount - 1);
    if (!m_fixed)
        return int(std::upper_bound(m_starts.begin(), m_starts.end(), row) - m_starts.begin()) - 1;
    if (row < m_firstRows)
        return 0;
    return 1 + (row - m_firstRows) / m_otherRows;
}
