#include "rtfwriter.h"

#include "asciitext.h"
#include "bufferedoutput.h"
#include "recordtext.h"
#include "tablesource.h"

#include <QFileDevice>
#include <QString>

namespace {

// Width of the table on a portrait A4 or Letter page with the default margins, in twips.
constexpr int TableWidth = 9600;
// Width of every column but the last; the last takes the rest of the table.
constexpr int NarrowColumnWidth = 1600;

void appendText(BufferedOutput& out, QByteArrayView utf8)
{
    const bool ascii = AsciiText::is(utf8);
    const QString decoded = ascii ? QString() : RecordText::decode(utf8);
    const qsizetype size = ascii ? utf8.size() : decoded.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = ascii ? char16_t(utf8[i]) : decoded[i].unicode();
        if (c == '\\' || c == '{' || c == '}') {
            out.append('\\');
            out.append(char(c));
        } else if (c == '\t') {
            out.append("\\tab ");
        } else if (c == '\n') {
            // A CR LF pair is one line break.
            if (!(i > 0 && (ascii ? utf8[i - 1] == '\r' : decoded[i - 1] == u'\r')))
                out.append("\\line ");
        } else if (c == '\r') {
            out.append("\\line ");
        } else if (c >= 0x20 && c < 0x80) {
            out.append(char(c));
        } else {
            // \uN takes a signed 16-bit number; a character beyond the BMP is its two surrogates.
            // Each character is a group of its own, so a reader that skips one character too
            // many after the "?" stand-in meets the group's end instead of the next character.
            out.append("{\\u");
            out.append(QByteArray::number(qint16(c)));
            out.append('?');
            if (QChar::isHighSurrogate(c) && i + 1 < size && decoded[i + 1].isLowSurrogate()) {
                out.append("\\u");
                out.append(QByteArray::number(qint16(decoded[++i].unicode())));
                out.append('?');
            }
            out.append('}');
        }
    }
}

void appendRowDefinition(BufferedOutput& out, int columns)
{
    out.append("\\trowd\\trgaph70\\trleft0");
    for (int column = 0; column < columns; ++column) {
        const int right = column + 1 == columns ? TableWidth : (column + 1) * NarrowColumnWidth;
        // No cell borders: their control words would be most of a large file; Word and
        // LibreOffice show the table's grid lines on screen all the same.
        out.append("\\cellx");
        out.append(QByteArray::number(right));
    }
    out.append('\n');
}

} // namespace

bool RtfWriter::write(const TableSource& table, QFileDevice& file)
{
    BufferedOutput out(file);
    out.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n"
               "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
               "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\n"
               "\\pard\\plain\\f0\\fs18\n");
    const int columns = table.columnCount();
    QByteArray scratch;
    for (qint64 row = 0; row < table.rowCount() && out.ok(); ++row) {
        const bool caption = table.isCaptionRow(row);
        appendRowDefinition(out, columns);
        for (int column = 0; column < columns; ++column) {
            out.append(caption ? "\\pard\\intbl\\plain\\f0\\fs18\\b " : "\\pard\\intbl\\plain\\f0\\fs18 ");
            appendText(out, table.cell(row, column, scratch));
            out.append("\\cell\n");
        }
        out.append("\\row\n");
    }
    out.append("\\pard\\plain\\f0\\fs18\\par\n}\n");
    if (!out.flush())
        return fail(out.error());
    return true;
}
