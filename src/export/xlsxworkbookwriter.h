#pragma once

#include "tablewriter.h"

// An Excel workbook (.xlsx): the sheets' XML streamed into a zip archive (ZipWriter) as the rows
// are read, so a million rows need no more memory than a few buffers. Text cells are inline
// strings; a character XML cannot hold (NUL and the other control characters) is written as the
// format's escape _xHHHH_, which Excel and LibreOffice read back as the character. Whole numbers
// in a number column are numbers. A sheet holds 1,048,576 rows; further rows go on to sheets
// "Results 2", "Results 3"...
class XlsxWorkbookWriter final : public TableWriter
{
public:
    static constexpr qint64 RowsPerSheet = 1048576;
    static constexpr qsizetype MaxCellCharacters = 32767;

    // rowsPerSheet: smaller than Excel's limit only to try the spill with a small table.
    explicit XlsxWorkbookWriter(qint64 rowsPerSheet = RowsPerSheet) : m_rowsPerSheet(rowsPerSheet) {}

    bool write(const TableSource& table, QFileDevice& file) override;

private:
    qint64 m_rowsPerSheet;
};
