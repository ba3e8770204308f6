#include "resultsclipboard.h"

#include "copiedrows.h"
#include "htmlescape.h"
#include "recordtext.h"
#include "resultsmodel.h"

namespace {

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// The cell as UTF-8. Records are by far the most copied cells, and nearly all of them are ASCII,
// which is already UTF-8: those go over without being decoded.
void appendCell(QByteArray& out, const CopiedRows& rows, int column, int row, bool escape)
{
    QByteArray converted;
    QByteArrayView bytes;
    if (column == ResultsModel::RecordColumn && isAscii(rows.recordBytes(row))) {
        bytes = rows.recordBytes(row);
    } else if (column == ResultsModel::CatalogColumn) {
        // Nearly every row names one of a few catalogs: each name is converted once.
        thread_local QString lastName;
        thread_local QByteArray lastBytes;
        const QString name = rows.cellText(column, row);
        if (name != lastName || lastBytes.isEmpty()) {
            lastName = name;
            lastBytes = name.toUtf8();
        }
        bytes = lastBytes;
    } else {
        converted = rows.cellText(column, row).toUtf8();
        bytes = converted;
    }
    if (!escape) {
        out.append(bytes);
        return;
    }
    AppendHtmlEscaped(out, bytes);
}

// Room for the rows, so a million-row copy never moves its buffer: each record's bytes plus a
// row's share of numbers, names and markup.
qsizetype estimate(const CopiedRows& rows, qsizetype perRow)
{
    qsizetype bytes = 0;
    for (int row = 0; row < rows.count(); ++row)
        bytes +=
            rows.recordBytes(row).size() + perRow + rows.cellText(ResultsModel::CatalogColumn, row).size();
    return bytes;
}

} // namespace

QByteArray ResultsClipboard::plainText(const CopiedRows& rows, const QList<int>& columns)
{
    QByteArray out;
    out.reserve(estimate(rows, 16));
    for (int row = 0; row < rows.count(); ++row) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i > 0)
                out.append('\t');
            appendCell(out, rows, columns[i], row, false);
        }
        out.append('\n');
    }
    return out;
}

QByteArray ResultsClipboard::html(const CopiedRows& rows, const QList<int>& columns)
{
    QByteArray out;
    out.reserve(estimate(rows, 64) + 128);
    out.append("<html><head><meta charset=\"utf-8\"></head><body><table>\n");
    for (int row = 0; row < rows.count(); ++row) {
        out.append("<tr>");
        for (int column : columns) {
            out.append("<td>");
            appendCell(out, rows, column, row, true);
            out.append("</td>");
        }
        out.append("</tr>\n");
    }
    out.append("</table></body></html>\n");
    return out;
}
