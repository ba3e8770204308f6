#pragma once

#include "tablewriter.h"

// Comma-separated values as RFC 4180 has them: a cell holding a comma, a quote or a line break is
// quoted with its quotes doubled; every line ends with CR LF; the text is UTF-8. A new file starts
// with the UTF-8 byte-order mark, by which spreadsheet programs know the text is UTF-8; rows added
// to the end of a file have none. A cell a spreadsheet would run as a formula gets FormulaGuard's
// apostrophe in front.
class CsvWriter final : public TableWriter
{
public:
    enum class Start
    {
        ByteOrderMark,
        Continuation
    };

    explicit CsvWriter(Start start = Start::ByteOrderMark) : m_start(start) {}

    bool write(const TableSource& table, QFileDevice& file) override;

    static constexpr QByteArrayView ByteOrderMark{"\xEF\xBB\xBF"};

private:
    Start m_start;
};
