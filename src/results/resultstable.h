#pragma once

#include "tablesource.h"

#include <QString>

#include <vector>

class ResultsModel;

// The results grid as a saved file holds it: the search-information row when there is one (its
// text in the "Record" column, the other cells empty), the caption row, then every result row.
// Columns are the grid's columns given by number, in the order given.
class ResultsTable final : public TableSource
{
public:
    // rowOrder: the model rows in the order they are shown; empty for the model's own order.
    ResultsTable(const ResultsModel& model, std::vector<int> columns, const QString& searchInfo = {},
                 std::vector<int> rowOrder = {});

    // All three columns in their own order.
    static std::vector<int> allColumns();

    qint64 rowCount() const override;
    int columnCount() const override { return int(m_columns.size()); }
    QByteArrayView cell(qint64 row, int column, QByteArray& scratch) const override;
    bool isCaptionRow(qint64 row) const override;
    bool isNumberColumn(int column) const override;

private:
    const ResultsModel& m_model;
    std::vector<int> m_columns;
    QByteArray m_searchInfo;
    bool m_hasSearchInfo;
    std::vector<int> m_rowOrder;
    std::vector<QByteArray> m_captions;
    // The last catalog name asked for: the rows of one catalog follow each other.
    mutable quint32 m_lastCatalogKey = 0;
    mutable QByteArray m_lastCatalogUtf8;
};
