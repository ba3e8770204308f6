#include "htmlwriter.h"

#include "asciitext.h"
#include "bufferedoutput.h"
#include "formulaguard.h"
#include "htmlescape.h"
#include "recordtext.h"
#include "tablesource.h"

#include <QFileDevice>
#include <QString>

namespace {

// Hands UTF-8 text on to the file in the page's encoding. ASCII goes over as it is; any other
// character the encoding lacks is written as a character reference. The escaper cuts its text at
// ASCII characters only, so a piece never ends inside a character.
class EncodedOutput
{
public:
    EncodedOutput(BufferedOutput& out, HtmlWriter::Encoding encoding) : m_out(out), m_encoding(encoding) {}

    void append(QByteArrayView utf8)
    {
        if (m_encoding == HtmlWriter::Encoding::Utf8 || AsciiText::is(utf8)) {
            m_out.append(utf8);
            return;
        }
        const QString text = RecordText::decode(utf8);
        QByteArray byte;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.unicode() < 0x80) {
                m_out.append(char(c.unicode()));
                continue;
            }
            const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            if (!pair && m_encoding == HtmlWriter::Encoding::Windows1252 &&
                RecordText::encodeWindows1252(QStringView(&c, 1), &byte)) {
                m_out.append(byte);
                continue;
            }
            const char32_t code = pair ? QChar::surrogateToUcs4(c, text[++i]) : char32_t(c.unicode());
            m_out.append("&#");
            m_out.append(QByteArray::number(quint32(code)));
            m_out.append(';');
        }
    }

private:
    BufferedOutput& m_out;
    HtmlWriter::Encoding m_encoding;
};

} // namespace

bool HtmlWriter::write(const TableSource& table, QFileDevice& file)
{
    BufferedOutput out(file);
    EncodedOutput text(out, m_encoding);
    if (m_part == Part::Document) {
        out.append(
            "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>Tolvane Desk results</title>\n"
            "<style>table { border-collapse: collapse; } th, td { border: 1px solid #999; padding: 2px 6px; "
            "text-align: left; vertical-align: top; }</style>\n</head>\n<body>\n");
    }
    // Blanks and TABs are shown as the grid shows them, not collapsed; the style goes on the
    // table itself, so a table added to another page keeps it too.
    out.append("<table style=\"white-space: pre-wrap\">\n");
    QByteArray scratch;
    const int columns = table.columnCount();
    for (qint64 row = 0; row < table.rowCount() && out.ok(); ++row) {
        const bool caption = table.isCaptionRow(row);
        out.append("<tr>");
        for (int column = 0; column < columns; ++column) {
            out.append(caption ? "<th>" : "<td>");
            const QByteArrayView cell = table.cell(row, column, scratch);
            if (FormulaGuard::needed(cell))
                out.append(FormulaGuard::Prefix);
            AppendHtmlEscaped(text, cell);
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
