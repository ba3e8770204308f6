/*
 * Expat handlers that turn a worksheet's XML into rows for a SheetRows. A mode (Sheet, Cell,
 * Value, Rich, Skip) says what each tag and character run means: a row's start tag calls the rows'
 * begin, a cell gathers the text of its last <v> or <is> in m_value, its end tag turns that into
 * the shown text at its column in m_row, and a row's end tag hands m_row to the rows' end. handle
 * must install the handlers on an XmlPart whose context is this parse before it parses. A refusal
 * by the rows sets stopped(); a bad shared-string reference sets damage() and ends the parse.
 */
#include "xlsxsheetparse.h"

#include "sheetrows.h"
#include "sheetvalues.h"
#include "xlsxsharedstrings.h"
#include "xlsxstyles.h"
#include "xmlpart.h"

namespace {

// The value of an unprefixed attribute; empty when the element has none.
QByteArrayView attribute(const char** attributes, const char* name)
{
    // Expat gives attributes as name, value pairs ending in a null name.
    for (; *attributes; attributes += 2) {
        if (XmlPart::is(attributes[0], name))
            return QByteArrayView(attributes[1]);
    }
    return QByteArrayView();
}

XlsxSheetParse& parseOf(void* data)
{
    return *static_cast<XlsxSheetParse*>(static_cast<XmlPart*>(data)->context());
}

// "A" for the first column, "AB" for the 28th.
QString columnName(qint64 column)
{
    // Bijective base 26: column 27 gives n = 28, whose last letter is B (27 % 26 = 1), and then n
    // = 1 gives the first letter A: "AB".
    QString name;
    for (qint64 n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return name;
}

} // namespace

XlsxSheetParse::XlsxSheetParse(const XlsxSharedStrings& strings, const XlsxStyles& styles, bool date1904,
                               SheetRows& rows)
    : m_strings(strings), m_styles(styles), m_date1904(date1904), m_rows(rows)
{
}

void XlsxSheetParse::handle(XmlPart& part)
{
    XML_SetElementHandler(part.parser(), startElement, endElement);
    XML_SetCharacterDataHandler(part.parser(), characters);
}

// A cell's t attribute: a number (none, "n"), a shared string, a boolean, or text as it is.
XlsxSheetParse::CellType XlsxSheetParse::typeOf(const char* type)
{
    // An empty t gives a number; "str", "inlineStr", "e" and "d" are kept as text.
    if (!*type || XmlPart::is(type, "n"))
        return CellType::Number;
    if (XmlPart::is(type, "s"))
        return CellType::SharedString;
    if (XmlPart::is(type, "b"))
        return CellType::Boolean;
    return CellType::Other;
}

void XlsxSheetParse::stop(XmlPart& part)
{
    // m_stopped tells a caller that the stop came from the rows, not from damage.
    m_stopped = true;
    part.stop();
}

void XlsxSheetParse::startElement(void* data, const char* name, const char** attributes)
{
    XmlPart& part = *static_cast<XmlPart*>(data);
    XlsxSheetParse& s = parseOf(data);
    const char* local = XmlPart::localName(name);
    switch (s.m_mode) {
    case Mode::Sheet:
        if (XmlPart::is(local, "c"))
            s.startCell(attributes);
        else if (XmlPart::is(local, "row"))
            s.startRow(part, attributes);
        break;
    case Mode::Cell:
        s.startInCell(local);
        break;
    case Mode::Value:
        // A tag inside <v> ends the parse as an error.
        part.stop(QStringLiteral("Expected character data."));
        break;
    case Mode::Rich:
        s.m_rich.start(local);
        break;
    case Mode::Skip:
        // Skip counts nesting, so a skipped child such as <f> returns to Cell only at its own end
        // tag.
        ++s.m_skipDepth;
        break;
    }
}

void XlsxSheetParse::startCell(const char** attributes)
{
    QByteArrayView reference;
    // Type and style are reset for each cell.
    m_type = CellType::Number;
    m_style = 0;
    for (const char** a = attributes; *a; a += 2) {
        if (XmlPart::is(a[0], "r"))
            reference = QByteArrayView(a[1]);
        else if (XmlPart::is(a[0], "t"))
            m_type = typeOf(a[1]);
        else if (XmlPart::is(a[0], "s"))
            m_style = SheetValues::smallIntegerOf(QByteArrayView(a[1]));
    }
    const qint64 given = SheetRow::columnOf(reference);
    // A cell without r, or with an unreadable one, goes in the column after the previous cell,
    // m_column having been advanced at that cell's end.
    m_column = given >= 0 ? given : m_column;
    m_value.truncate(0); // its room kept: clear() would free it
    m_mode = Mode::Cell;
}

void XlsxSheetParse::startRow(XmlPart& part, const char** attributes)
{
    bool numbered = false;
    const qint64 number = SheetValues::integerOf(attribute(attributes, "r"), &numbered);
    if (!m_rows.begin(numbered, number))
        return stop(part);
    // A row without r follows the one before it: r="7" then none gives 8; once unknown (-1), it
    // stays unknown.
    m_rowNumber = numbered ? number : m_rowNumber < 0 ? -1 : m_rowNumber + 1;
    // Each row starts at the first column for cells without r.
    m_column = 0;
}

void XlsxSheetParse::startInCell(const char* local)
{
    // Only the last <v> or <is> counts.
    if (XmlPart::is(local, "v")) {
        m_value.truncate(0); // its room kept: clear() would free it
        m_mode = Mode::Value;
    } else if (XmlPart::is(local, "is")) {
        m_value.truncate(0);
        m_rich.begin("is");
        m_mode = Mode::Rich;
    } else {
        m_skipDepth = 1;
        m_mode = Mode::Skip;
    }
}

void XlsxSheetParse::endElement(void* data, const char* name)
{
    XmlPart& part = *static_cast<XmlPart*>(data);
    XlsxSheetParse& s = parseOf(data);
    switch (s.m_mode) {
    case Mode::Sheet:
        if (XmlPart::is(XmlPart::localName(name), "row") && !s.m_rows.end(s.m_row))
            return s.stop(part);
        break;
    case Mode::Cell: // the cell's own end tag (or, in a malformed cell, the first end tag met)
        // When endCell stops for damage, the mode stays as it is, the parse having ended.
        if (!s.endCell(part))
            return;
        // The column advances for an empty cell too.
        ++s.m_column;
        s.m_mode = Mode::Sheet;
        break;
    case Mode::Value:
        s.m_mode = Mode::Cell;
        break;
    case Mode::Rich:
        if (s.m_rich.end(XmlPart::localName(name))) {
            // Inline strings are decoded here, once whole; shared strings were decoded when they
            // were read.
            SheetValues::decodeEscapes(s.m_value);
            s.m_mode = Mode::Cell;
        }
        break;
    case Mode::Skip:
        if (--s.m_skipDepth == 0)
            s.m_mode = Mode::Cell;
        break;
    }
}

void XlsxSheetParse::characters(void* data, const char* text, int size)
{
    XlsxSheetParse& s = parseOf(data);
    // Expat may split one text into several calls, so each is appended.
    if (s.m_mode == Mode::Value || (s.m_mode == Mode::Rich && s.m_rich.taking()))
        s.m_value.append(text, size);
}

bool XlsxSheetParse::endCell(XmlPart& part)
{
    if (m_value.isEmpty())
        return true;               // no value: an empty cell, or a formula saved without its result
    QByteArrayView text = m_value; // text as it is: str (a formula's text), inlineStr, e (an error), d
    switch (m_type) {
    case CellType::SharedString:
        // On Found, text points into the shared strings' buffer.
        switch (m_strings.find(m_value, text)) {
        case XlsxSharedStrings::Lookup::Found:
            break;
        case XlsxSharedStrings::Lookup::NotANumber:
            m_damage = QStringLiteral("%1 refers to a shared string by something that is not a number")
                           .arg(cellName());
            part.stop(m_damage);
            return false;
        case XlsxSharedStrings::Lookup::Missing:
            // For example "cell B3 refers to shared string 99, but the workbook has only 5"; the
            // value is trimmed and cut to 24 characters.
            m_damage = QStringLiteral("%1 refers to shared string %2, but the workbook has %3")
                           .arg(cellName(), QString::fromLatin1(m_value.trimmed().left(24)))
                           .arg(m_strings.count() == 0 ? QStringLiteral("none")
                                                       : QStringLiteral("only %1").arg(m_strings.count()));
            part.stop(m_damage);
            return false;
        }
        break;
    case CellType::Boolean:
        // Only exactly "1" is TRUE; any other value is FALSE.
        text = m_value == "1" ? QByteArrayView("TRUE") : QByteArrayView("FALSE");
        break;
    case CellType::Number: {
        bool ok = false;
        const double number = SheetValues::numberOf(m_value, &ok);
        // A value that is no number keeps its text as it is; m_scratch is reused for each cell.
        if (ok) {
            m_styles.format(m_style, number, m_date1904, m_scratch);
            text = m_scratch;
        }
        break;
    }
    case CellType::Other:
        break;
    }
    m_row.setCell(m_column, text);
    return true;
}

QString XlsxSheetParse::cellName() const
{
    // A row number of 0 or less, or an unknown one, leaves the row out of the name.
    return m_rowNumber > 0 ? QStringLiteral("cell %1%2").arg(columnName(m_column)).arg(m_rowNumber)
                           : QStringLiteral("a cell in column %1").arg(columnName(m_column));
}
