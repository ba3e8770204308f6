#pragma once

#include "tablewriter.h"

// Plain text, one row a line: every column but the last padded with spaces to its widest cell
// (counted in characters), one space between columns. A line break inside a cell becomes a space,
// so a row stays one line. UTF-8, LF line ends.
class TextWriter final : public TableWriter
{
public:
    bool write(const TableSource& table, QFileDevice& file) override;
};
