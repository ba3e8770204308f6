/*
 * Writes a table as aligned plain text in two passes over the source. The first pass finds the
 * widest cell of every column except the last, counted in UTF-8 characters. The second pass writes
 * each cell with its line breaks flattened to spaces, followed by its padding.
 */
#include "textwriter.h"

#include "bufferedoutput.h"
#include "tablesource.h"

#include <QFileDevice>

#include <vector>

namespace {

// Characters in UTF-8 text: every byte that does not continue a sequence starts one.
qsizetype characterCount(QByteArrayView text)
{
    qsizetype count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

void appendOnOneLine(BufferedOutput& out, QByteArrayView text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // Each CR or LF ends a segment. For "a\r\nb", the CR writes "a" and a space, the LF
            // writes an empty segment and no space, and the tail writes "b", giving "a b".
            out.append(text.sliced(start, i - start));
            // A CR LF pair is one line break.
            if (!(text[i] == '\n' && i > 0 && text[i - 1] == '\r'))
                out.append(' ');
            start = i + 1;
        }
    }
    out.append(text.sliced(start));
}

} // namespace

bool TextWriter::write(const TableSource& table, QFileDevice& file)
{
    const int columns = table.columnCount();
    QByteArray scratch;
    std::vector<qsizetype> widths(size_t(columns), 0);
    // The last column is never padded, so its width is not needed.
    for (qint64 row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column + 1 < columns; ++column)
            widths[size_t(column)] =
                std::max(widths[size_t(column)], characterCount(table.cell(row, column, scratch)));
    }

    BufferedOutput out(file);
    const QByteArray spaces(1024, ' ');
    // The loop stops once out is no longer ok, and the result then comes from out.flush().
    for (qint64 row = 0; row < table.rowCount() && out.ok(); ++row) {
        for (int column = 0; column < columns; ++column) {
            const QByteArrayView text = table.cell(row, column, scratch);
            appendOnOneLine(out, text);
            if (column + 1 == columns)
                break;
            // The +1 puts one space between columns. For example, a width of 5 and the cell "ab"
            // give 4 spaces. Padding wider than the 1024-space buffer takes several appends.
            for (qsizetype pad = widths[size_t(column)] - characterCount(text) + 1; pad > 0;) {
                const qsizetype step = std::min(pad, spaces.size());
                out.append(QByteArrayView(spaces).first(step));
                pad -= step;
            }
        }
        out.append('\n');
    }
    if (!out.flush())
        return fail(out.error());
    return true;
}
