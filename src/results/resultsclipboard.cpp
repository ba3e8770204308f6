#include "resultsclipboard.h"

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
void appendCell(QByteArray& out, const ResultsModel& model, int column, int row, bool escape)
{
    QByteArray converted;
    QByteArrayView bytes;
    if (column == ResultsModel::RecordColumn && isAscii(model.recordBytes(row))) {
        bytes = model.recordBytes(row);
    } else if (column == ResultsModel::CatalogColumn) {
        // Nearly every row names one of a few catalogs: each name is converted once.
        thread_local QString lastName;
        thread_local QByteArray lastBytes;
        const QString name = model.cellText(column, row);
        if (name != lastName || lastBytes.isEmpty()) {
            lastName = name;
            lastBytes = name.toUtf8();
        }
        bytes = lastBytes;
    } else {
        converted = model.cellText(column, row).toUtf8();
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
qsizetype estimate(const ResultsModel& model, int firstRow, int lastRow, qsizetype perRow)
{
    qsizetype bytes = 0;
    for (int row = firstRow; row <= lastRow; ++row)
        bytes +=
            model.recordBytes(row).size() + perRow + model.cellText(ResultsModel::CatalogColumn, row).size();
    return bytes;
}

} // namespace

QByteArray ResultsClipboard::plainText(const ResultsModel& model, int firstRow, int lastRow,
                                       const QList<int>& columns)
{
    QByteArray out;
    out.reserve(estimate(model, firstRow, lastRow, 16));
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
    out.reserve(estimate(model, firstRow, lastRow, 64) + 128);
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
