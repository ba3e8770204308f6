#pragma once

#include "tablewriter.h"

// An Excel 97-2003 workbook: BIFF8 records in the "Workbook" stream of an OLE2 compound file
// (libgsf writes the container). Text cells are shared strings; whole numbers in a number column
// are numbers. A sheet holds 65,536 rows; further rows go on to sheets "Results 2", "Results 3"...
//
// The table is read three times: the string table and the sheet offsets come before the cells in
// the stream, so a first run through the table only measures what the second one writes. Nothing
// but a few offsets is kept between the runs.
class XlsWriter final : public TableWriter
{
public:
    static constexpr qint64 RowsPerSheet = 65536;
    // Excel's longest cell text, in UTF-16 units.
    static constexpr int MaxCellCharacters = 32767;

    bool write(const TableSource& table, QFileDevice& file) override;
};
