/*
 * Streams an .xlsx workbook as a zip package through BufferedOutput. The fixed package parts go
 * first, naming every sheet, and then one worksheet entry for each block of m_rowsPerSheet rows.
 * Every cell is written inline: whole numbers as <v> values and other text as inline strings. That
 * leaves no shared-string table, so the rows are read only once. Text is escaped byte by byte into
 * XML, and characters XML cannot hold become _xHHHH_ escapes.
 */
#include "xlsxworkbookwriter.h"

#include "bufferedoutput.h"
#include "tablesource.h"
#include "zipwriter.h"

#include <QFileDevice>

#include <array>

namespace {

constexpr QByteArrayView XmlHead("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
constexpr QByteArrayView MainNamespace("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
constexpr QByteArrayView
    RelationshipNamespace("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Bytes that need more than being copied into the XML: markup, control characters, "_", which
// starts the _xHHHH_ escapes, and 0xEF, which starts U+FFFE and U+FFFF. DEL is a character XML
// allows, and is copied.
constexpr std::array<bool, 256> special()
{
    // The table starts all false. It then marks the control bytes 0x00 to 0x1F, the markup
    // characters, "_" and 0xEF.
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = true;
    table[size_t('<')] = table[size_t('>')] = table[size_t('&')] = table[size_t('_')] = true;
    table[0xEF] = true;
    return table;
}
// Computed at compile time, so appendXmlText tests each byte with a single array lookup.
constexpr std::array<bool, 256> Special = special();

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The first n characters of UTF-8 text (a cell longer than Excel allows is cut there).
QByteArrayView firstCharacters(QByteArrayView text, qsizetype n)
{
    // UTF-16 units never outnumber UTF-8 bytes, so text of at most n bytes is never too long.
    if (text.size() <= n)
        return text;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A character beyond the basic plane counts twice, as Excel counts UTF-16 units.
        if ((byte & 0xC0) != 0x80) {
            characters += byte >= 0xF0 ? 2 : 1;
            // Cuts before the lead byte that would pass n. For example, with n = 3 and "ab😀", the
            // F0 lead brings the count to 4, so "ab" is returned and a character is never split.
            if (characters > n)
                return text.first(i);
        }
    }
    return text;
}

bool wholeNumber(QByteArrayView text)
{
    // Accepts plain digits only, at most fifteen, with no leading zero unless the text is "0". So
    // "007" and "-5" stay text.
    if (text.isEmpty() || text.size() > 15 || (text.size() > 1 && text[0] == '0'))
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void appendEscape(ZipWriter& zip, char16_t c)
{
    // Writes the unit as four uppercase hex digits. For example, 0x07 gives "_x0007_".
    static const char digits[] = "0123456789ABCDEF";
    const char escape[7] = {
        '_', 'x', digits[c >> 12], digits[(c >> 8) & 15], digits[(c >> 4) & 15], digits[c & 15], '_'};
    zip.write(QByteArrayView(escape, 7));
}

// U+FFFE or U+FFFF at text[i]: valid UTF-8, but characters no XML document may hold.
bool isNoncharacterAt(QByteArrayView text, qsizetype i)
{
    // Needs two bytes after the 0xEF. The & 0xFE mask accepts both BE and BF as the third byte.
    return i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
           (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE;
}

void appendXmlText(ZipWriter& zip, QByteArrayView text)
{
    // run marks the start of the pending plain bytes, which are written in one call per stretch
    // rather than one per byte.
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!Special[c])
            continue;
        // Writes the plain bytes before the special one is handled.
        zip.write(text.sliced(run, i - run));
        run = i + 1;
        switch (c) {
        case '<':
            zip.write("&lt;");
            break;
        case '>':
            zip.write("&gt;");
            break;
        case '&':
            zip.write("&amp;");
            break;
        case '\t':
        case '\n':
            // XML allows tab and LF in text, so they are kept as they are.
            zip.write(QByteArrayView(text.data() + i, 1));
            break;
        case '\r':
            // A raw CR would be read as LF.
            zip.write("&#13;");
            break;
        case '_':
            // A "_x0041_" of the record's own must not be read as an escape: its "_" is escaped.
            if (i + 6 < text.size() && text[i + 1] == 'x' && isHex(text[i + 2]) && isHex(text[i + 3]) &&
                isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == '_')
                zip.write("_x005F_");
            else
                zip.write("_");
            break;
        case 0xEF:
            if (isNoncharacterAt(text, i)) {
                // For example, EF BF BE becomes "_xFFFE_". i skips the two continuation bytes, and
                // run moves past them.
                appendEscape(zip, text[i + 2] == '\xBE' ? u'\uFFFE' : u'\uFFFF');
                i += 2;
                run = i + 1;
            } else {
                // Any other sequence led by 0xEF is a character XML allows and is copied.
                zip.write(QByteArrayView(text.data() + i, 1));
            }
            break;
        default:
            // Only control bytes other than tab, LF and CR reach this point.
            appendEscape(zip, c);
            break;
        }
    }
    zip.write(text.sliced(run));
}

QByteArray sheetName(qint64 number)
{
    // Sheet numbers start at 1: sheet 1 is "Results" and sheet 2 is "Results 2".
    return number == 1 ? QByteArray("Results") : "Results " + QByteArray::number(number);
}

void writePart(ZipWriter& zip, const QByteArray& name, const QByteArray& xml)
{
    zip.beginEntry(name);
    zip.write(XmlHead);
    zip.write(xml);
    zip.endEntry();
}

void writePackageParts(ZipWriter& zip, qint64 sheets)
{
    // Declares default content types for .rels and .xml parts, with overrides for the workbook,
    // the styles and, below, each sheet.
    QByteArray types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" "
                       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                       "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    QByteArray sheetList;
    QByteArray relationships;
    // Sheet n gets part sheetn.xml, sheetId n and relationship rIdn, so the content types, the
    // sheet list and the relationships always agree.
    for (qint64 n = 1; n <= sheets; ++n) {
        const QByteArray number = QByteArray::number(n);
        types +=
            "<Override PartName=\"/xl/worksheets/sheet" + number +
            ".xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        sheetList +=
            "<sheet name=\"" + sheetName(n) + "\" sheetId=\"" + number + "\" r:id=\"rId" + number + "\"/>";
        relationships += "<Relationship Id=\"rId" + number + "\" Type=\"" +
                         RelationshipNamespace.toByteArray() + "/worksheet\" Target=\"worksheets/sheet" +
                         number + ".xml\"/>";
    }
    types += "</Types>";
    // The styles relationship takes the first id after the sheets, for example rId3 when there are
    // two sheets.
    relationships += "<Relationship Id=\"rId" + QByteArray::number(sheets + 1) + "\" Type=\"" +
                     RelationshipNamespace.toByteArray() + "/styles\" Target=\"styles.xml\"/>";

    writePart(zip, "[Content_Types].xml", types);
    writePart(zip, "_rels/.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" +
                  RelationshipNamespace.toByteArray() +
                  "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    writePart(zip, "xl/workbook.xml",
              "<workbook xmlns=\"" + MainNamespace.toByteArray() + "\" xmlns:r=\"" +
                  RelationshipNamespace.toByteArray() + "\"><sheets>" + sheetList + "</sheets></workbook>");
    writePart(zip, "xl/_rels/workbook.xml.rels",
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                  relationships + "</Relationships>");
    // A minimal stylesheet with one font, two fills, one border and one cell format. The cells
    // carry no style attribute, so they use format 0.
    writePart(zip, "xl/styles.xml",
              "<styleSheet xmlns=\"" + MainNamespace.toByteArray() +
                  "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                  "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                  "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
                  "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                  "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
                  "</cellStyleXfs><cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
                  "borderId=\"0\" xfId=\"0\"/></cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" "
                  "xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>");
}

// One row. Cells carry no references: each follows the one before, an empty cell as <c/>.
void writeRow(ZipWriter& zip, const TableSource& table, qint64 row, QByteArray& scratch)
{
    zip.write("<row>");
    const int columns = table.columnCount();
    for (int column = 0; column < columns; ++column) {
        const QByteArrayView cell = table.cell(row, column, scratch);
        // An empty cell still needs <c/>, because cells carry no reference and their column comes
        // only from their order.
        if (cell.isEmpty()) {
            zip.write("<c/>");
        } else if (table.isNumberColumn(column) && wholeNumber(cell)) {
            zip.write("<c><v>");
            zip.write(cell);
            zip.write("</v></c>");
        } else {
            const QByteArrayView text = firstCharacters(cell, XlsxWorkbookWriter::MaxCellCharacters);
            // A blank at either end would be lost by XML readers without xml:space="preserve".
            const bool keepBlanks = isBlank(text.front()) || isBlank(text.back());
            zip.write(keepBlanks ? QByteArrayView("<c t=\"inlineStr\"><is><t xml:space=\"preserve\">")
                                 : QByteArrayView("<c t=\"inlineStr\"><is><t>"));
            appendXmlText(zip, text);
            zip.write("</t></is></c>");
        }
    }
    zip.write("</row>");
}

} // namespace

bool XlsxWorkbookWriter::write(const TableSource& table, QFileDevice& file)
{
    BufferedOutput out(file);
    ZipWriter zip(out);
    const qint64 rows = table.rowCount();
    // Rounds up, with at least one sheet. For example, 150,000 rows at 65,536 per sheet give 3
    // sheets, and an empty table gives one empty sheet.
    const qint64 sheets = std::max<qint64>(1, (rows + m_rowsPerSheet - 1) / m_rowsPerSheet);
    writePackageParts(zip, sheets);
    QByteArray scratch;
    // Sheet parts follow the package parts. The loop stops once out is no longer ok, and the
    // result then comes from out.flush().
    for (qint64 sheet = 0; sheet < sheets && out.ok(); ++sheet) {
        zip.beginEntry("xl/worksheets/sheet" + QByteArray::number(sheet + 1) + ".xml");
        zip.write(XmlHead);
        zip.write("<worksheet xmlns=\"" + MainNamespace.toByteArray() + "\"><sheetData>");
        // Sheet s covers rows s*m_rowsPerSheet up to the next block. The last sheet holds whatever
        // remains.
        const qint64 end = std::min(rows, (sheet + 1) * m_rowsPerSheet);
        for (qint64 row = sheet * m_rowsPerSheet; row < end && out.ok(); ++row)
            writeRow(zip, table, row, scratch);
        zip.write("</sheetData></worksheet>");
        zip.endEntry();
    }
    // finish() runs after the last entry and before the flush, so what it writes reaches the
    // buffer before that buffer is flushed.
    zip.finish();
    if (!out.flush())
        return fail(out.error());
    return true;
}
