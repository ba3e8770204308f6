/*
 * Snapshots a range of model rows: the records by copying the model's RecordList, which shares its
 * chunks and span blocks, and the number and catalog cells as runs. The model's text list is
 * copied too, so cellText can rebuild every cell later without the model, while recordBytes gives
 * the raw record bytes.
 */
#include "copiedrows.h"

#include "recordtext.h"
#include "resultsmodel.h"

#include <algorithm>

// A lastRow before firstRow gives no rows.
CopiedRows::CopiedRows(const ResultsModel& model, int firstRow, int lastRow)
    : m_records(model.m_records), m_firstRow(firstRow), m_count(std::max(0, lastRow - firstRow + 1)),
      m_texts(model.m_texts)
{
    for (int i = 0; i < m_count; ++i) {
        const ResultsModel::Row& row = model.m_rows[size_t(firstRow + i)];
        if (!m_runs.empty()) {
            const Run& run = m_runs.back();
            // A row continues the last run when its catalog matches and its number is the next
            // one: rows numbered 5, 6, 7 in catalog 2 make one run {0, 5, 2}, and a following 9
            // starts another; a negative number continues only by repeating.
            const qint32 expected = run.number >= 0 ? run.number + (i - run.first) : run.number;
            if (row.catalog == run.catalog && row.number == expected)
                continue;
        }
        m_runs.push_back({i, row.number, row.catalog});
    }
}

QString CopiedRows::cellText(int column, int i) const
{
    if (i < 0 || i >= m_count)
        return {};
    switch (column) {
    case ResultsModel::NumberColumn: {
        const Run& run = runOf(i);
        const qint32 number = run.number >= 0 ? run.number + (i - run.first) : run.number;
        return ResultsModel::numberText(number, m_texts);
    }
    case ResultsModel::CatalogColumn:
        return m_texts[runOf(i).catalog];
    case ResultsModel::RecordColumn:
        return RecordText::decode(recordBytes(i));
    default:
        return {};
    }
}

QByteArrayView CopiedRows::recordBytes(int i) const
{
    const qsizetype row = qsizetype(m_firstRow) + i;
    // A row past the end of the shared records gives an empty view.
    if (i < 0 || i >= m_count || row >= m_records.count())
        return {};
    return m_records.at(row);
}

const CopiedRows::Run& CopiedRows::runOf(int i) const
{
    // The last run that starts at or before i.
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), i,
                                        [](int row, const Run& run) { return row < run.first; });
    // The first run starts at 0 whenever there are rows, and cellText checks i first, so prev
    // never steps before begin.
    return *std::prev(after);
}
