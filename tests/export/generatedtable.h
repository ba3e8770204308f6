/*
 * Builds a three-column table as it is read, keeping only its result count and record length: row
 * 0 gives the captions, and each later row is made in the caller's scratch buffer, so no rows are
 * stored.
 */
#pragma once

#include "tablesource.h"

#include <QByteArray>

// A large table made up as it is read: "#", "Catalog", "Record", then numbered results.
class GeneratedTable final : public TableSource
{
public:
    explicit GeneratedTable(qint64 results, int recordLength = 60)
        : m_results(results), m_length(recordLength)
    {
    }

    qint64 rowCount() const override { return m_results + 1; }
    int columnCount() const override { return 3; }
    QByteArrayView cell(qint64 row, int column, QByteArray& scratch) const override
    {
        static const char* const captions[] = {"#", "Catalog", "Record"};
        if (row == 0)
            return captions[column];
        if (column == 0)
            scratch = QByteArray::number(row);
        else if (column == 1)
            scratch = "big.txt";
        else
            scratch = ("record " + QByteArray::number(row) + " caf\xc3\xa9 ").leftJustified(m_length, '.');
        return scratch;
    }
    bool isCaptionRow(qint64 row) const override { return row == 0; }
    bool isNumberColumn(int column) const override { return column == 0; }

private:
    qint64 m_results;
    int m_length;
};
