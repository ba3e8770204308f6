/*
 * Presents the results model to a file writer as rows and columns of UTF-8 bytes. The constructor
 * fixes the column list, the captions and the optional search-information text. rowCount adds the
 * caption row and the search-information row to the model's rows, and cell maps a table row to a
 * model row through the optional row order. Captions are made once, catalog names are cached from
 * call to call, and other cells are built into the caller's scratch buffer, so a returned view
 * into it lasts only until that buffer is used again.
 */
#include "resultstable.h"

#include "recordtext.h"
#include "resultsmodel.h"

ResultsTable::ResultsTable(const ResultsModel& model, std::vector<int> columns, const QString& searchInfo,
                           std::vector<int> rowOrder)
    : m_model(model), m_columns(std::move(columns)), m_searchInfo(searchInfo.toUtf8()),
      m_hasSearchInfo(!searchInfo.isEmpty()), m_rowOrder(std::move(rowOrder))
{
    // Captions are indexed by table column, in the order the columns were given.
    for (const int column : m_columns)
        m_captions.push_back(m_model.headerData(column, Qt::Horizontal).toString().toUtf8());
}

std::vector<int> ResultsTable::allColumns()
{
    return {ResultsModel::NumberColumn, ResultsModel::CatalogColumn, ResultsModel::RecordColumn};
}

qint64 ResultsTable::rowCount() const
{
    // With 10 model rows and search information this gives 12 rows: row 0 is the search
    // information, row 1 the captions, and rows 2 to 11 the results.
    return qint64(m_model.rowCount()) + 1 + (m_hasSearchInfo ? 1 : 0);
}

bool ResultsTable::isCaptionRow(qint64 row) const
{
    return row == (m_hasSearchInfo ? 1 : 0);
}

bool ResultsTable::isNumberColumn(int column) const
{
    // column is a position in this table, not a grid column number.
    return m_columns[size_t(column)] == ResultsModel::NumberColumn;
}

QByteArrayView ResultsTable::cell(qint64 row, int column, QByteArray& scratch) const
{
    const int gridColumn = m_columns[size_t(column)];
    if (m_hasSearchInfo && row == 0)
        return gridColumn == ResultsModel::RecordColumn ? QByteArrayView(m_searchInfo) : QByteArrayView();
    if (isCaptionRow(row))
        return m_captions[size_t(column)];
    // With search information, table row 2 becomes result 0; without it, table row 1 does.
    const qint64 result = row - (m_hasSearchInfo ? 2 : 1);
    // The row order is indexed by shown position; when it is empty, shown position and model row
    // are the same.
    const int modelRow = m_rowOrder.empty() ? int(result) : m_rowOrder[size_t(result)];
    switch (gridColumn) {
    case ResultsModel::RecordColumn: {
        // A record is written as the grid shows it: valid UTF-8 as it stands, anything else as
        // its Windows-1252 characters.
        const QByteArrayView bytes = m_model.recordBytes(modelRow);
        // Valid UTF-8 is returned as a view of the model's own bytes, with no copy.
        if (RecordText::isUtf8(bytes))
            return bytes;
        scratch = RecordText::decode(bytes).toUtf8();
        return scratch;
    }
    case ResultsModel::CatalogColumn: {
        // The same name row after row: made once while it lasts.
        const quint32 key = m_model.catalogKey(modelRow);
        // The null test covers the first call, when the cached key 0 could equal a real key while
        // nothing has been cached yet.
        if (key != m_lastCatalogKey || m_lastCatalogUtf8.isNull()) {
            m_lastCatalogKey = key;
            m_lastCatalogUtf8 = m_model.cellText(gridColumn, modelRow).toUtf8();
        }
        return m_lastCatalogUtf8;
    }
    case ResultsModel::NumberColumn:
        return m_model.numberUtf8(modelRow, scratch);
    default:
        scratch = m_model.cellText(gridColumn, modelRow).toUtf8();
        return scratch;
    }
}
