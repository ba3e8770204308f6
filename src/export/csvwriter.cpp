/*
 * Writes a TableSource as CSV through a BufferedOutput, one row per line. appendCell decides for
 * each cell whether it needs quotes and the formula guard.
 */
#include "csvwriter.h"

#include "bufferedoutput.h"
#include "formulaguard.h"
#include "tablesource.h"

#include <QFileDevice>

namespace {

bool needsQuotes(QByteArrayView text)
{
    for (const char c : text) {
        // Only these four bytes force quotes; spaces and tabs do not.
        if (c == ',' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

void appendCell(BufferedOutput& out, QByteArrayView text)
{
    // The apostrophe is part of the cell's text: inside the quotes when there are any.
    const bool guarded = FormulaGuard::needed(text);
    if (!needsQuotes(text)) {
        if (guarded)
            out.append(FormulaGuard::Prefix);
        out.append(text);
        return;
    }
    out.append('"');
    if (guarded)
        out.append(FormulaGuard::Prefix);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Every quote is written followed by one more, so a"b becomes "a""b".
        if (text[i] == '"') {
            out.append(text.sliced(start, i + 1 - start));
            out.append('"');
            start = i + 1;
        }
    }
    out.append(text.sliced(start));
    out.append('"');
}

} // namespace

bool CsvWriter::write(const TableSource& table, QFileDevice& file)
{
    BufferedOutput out(file);
    if (m_start == Start::ByteOrderMark)
        out.append(ByteOrderMark);
    QByteArray scratch;
    const int columns = table.columnCount();
    // Rows stop once a write has failed, and flush then reports that first error.
    for (qint64 row = 0; row < table.rowCount() && out.ok(); ++row) {
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                out.append(',');
            appendCell(out, table.cell(row, column, scratch));
        }
        out.append("\r\n");
    }
    if (!out.flush())
        return fail(out.error());
    return true;
}
