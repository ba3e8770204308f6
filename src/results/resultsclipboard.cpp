#include "resultsclipboard.h"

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
void appendCell(QByteArray& out, const ResultsModel& model, int column, int row, bool escape)
{
    QByteArray converted;
    QByteArrayView bytes;
    if (column == ResultsModel::RecordColumn && isAscii(model.recordBytes(row))) {
        bytes = model.recordBytes(row);
    } else {
        converted = model.cellText(column, row).toUtf8();
        bytes = converted;
    }
    if (!escape) {
        out.append(bytes);
        return;
    }
    for (char c : bytes) {
        switch (c) {
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '&':
            out.append("&amp;");
            break;
        case '"':
            out.append("&quot;");
            break;
        default:
            out.append(c);
        }
    }
}

qsizetype estimate(const ResultsModel& model, int firstRow, int lastRow)
{
    qsizetype bytes = 0;
    for (int row = firstRow; row <= lastRow; ++row)
        bytes += model.recordBytes(row).size() + 24;
    return bytes;
}

} // namespace

QByteArray ResultsClipboard::plainText(const ResultsModel& model, int firstRow, int lastRow,
                                       const QList<int>& columns)
{
    QByteArray out;
    out.reserve(estimate(model, firstRow, lastRow));
    for (int row = firstRow; row <= lastRow; ++row) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i > 0)
                out.append('\t');
            appendCell(out, model, columns[i], row, false);
        }
        out.append('\n');
    }
    return out;
}

QByteArray ResultsClipboard::html(const ResultsModel& model, int firstRow, int lastRow,
                                  const QList<int>& columns)
{
    QByteArray out;
    out.reserve(estimate(model, firstRow, lastRow) + 20 * qsizetype(lastRow - firstRow + 1) + 128);
    out.append("<html><head><meta charset=\"utf-8\"></head><body><table>\n");
    for (int row = firstRow; row <= lastRow; ++row) {
        out.append("<tr>");
        for (int column : columns) {
            out.append("<td>");
            appendCell(out, model, column, row, true);
            out.append("</td>");
        }
        out.append("</tr>\n");
    }
    out.append("</table></body></html>\n");
    return out;
}
