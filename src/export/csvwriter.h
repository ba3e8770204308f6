#pragma once

#include "tablewriter.h"

// Comma-separated values as RFC 4180 has them: a cell holding a comma, a quote or a line break is
// quoted with its quotes doubled; every line ends with CR LF; the text is UTF-8.
class CsvWriter final : public TableWriter
{
public:
    bool write(const TableSource& table, QFileDevice& file) override;
};
