#include "htmlwriter.h"

#include "bufferedoutput.h"
#include "htmlescape.h"
#include "tablesource.h"

#include <QFileDevice>

bool HtmlWriter::write(const TableSource& table, QFileDevice& file)
{
    BufferedOutput out(file);
    if (m_part == Part::Document) {
        out.append(
            "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>Tolvane Desk results</title>\n"
            "<style>table { border-collapse: collapse; } th, td { border: 1px solid #999; padding: 2px 6px; "
            "text-align: left; }</style>\n</head>\n<body>\n");
    }
    out.append("<table>\n");
    QByteArray scratch;
    const int columns = table.columnCount();
    for (qint64 row = 0; row < table.rowCount() && out.ok(); ++row) {
        const bool caption = table.isCaptionRow(row);
        out.append("<tr>");
        for (int column = 0; column < columns; ++column) {
            out.append(caption ? "<th>" : "<td>");
            AppendHtmlEscaped(out, table.cell(row, column, scratch));
            out.append(caption ? "</th>" : "</td>");
        }
        out.append("</tr>\n");
    }
    out.append("</table>\n");
    if (m_part == Part::Document)
        out.append("</body>\n</html>\n");
    if (!out.flush())
        return fail(out.error());
    return true;
}
