/*
 * Converts an .xlsx workbook into rows for a CatalogTextSink, one section per worksheet. convert
 * first makes one pass over the zip through readParts, which collects the sheet list, the
 * relationship targets, the cell formats and the shared strings. It then reopens the archive once
 * per sheet and streams that sheet's cells through readSheet and cellText. Shared strings live in
 * one UTF-8 byte array with a start offset per string, so a cell's index becomes a slice. Every
 * ArchiveInput shares m_budget, and failure turns an exceeded budget or a stop by the sink
 * (m_stopped) into its own status.
 */
#include "xlsxreader.h"

#include "sheetrow.h"

#include <QXmlStreamReader>

namespace {

// A part's name as the relations give it ("worksheets/sheet1.xml", "/xl/worksheets/sheet1.xml").
QString partName(const QString& target)
{
    // A leading slash means a path from the archive root, so only the slash is dropped; any other
    // target is taken relative to xl/, so "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml"
    // both give "xl/worksheets/sheet1.xml".
    return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
}

bool isElement(const QXmlStreamReader& xml, QStringView name)
{
    // QXmlStreamReader::name() is the local name without a prefix, so a match ignores the
    // namespace prefix.
    return xml.name() == name;
}

// The text of an <si> or <is>: its <t> pieces, the phonetic guides (<rPh>) left out.
QString richText(QXmlStreamReader& xml)
{
    // The reader stands on the opening <si> or <is>; its name is kept so the loop ends at the
    // matching end tag.
    const QString end = xml.name().toString();
    QString text;
    // Counts the open <rPh> elements, so a <t> inside one is skipped:
    // <si><t>A</t><rPh><t>x</t></rPh></si> gives "A".
    int phonetic = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (isElement(xml, u"rPh"))
                ++phonetic;
            else if (isElement(xml, u"t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (token == QXmlStreamReader::EndElement) {
            if (isElement(xml, u"rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

} // namespace

XlsxReader::XlsxReader(const QString& path, const QString& member, CatalogTextSink& sink,
                       ArchiveInput::Budget& budget)
    : m_path(path), m_member(member), m_sink(sink), m_budget(budget)
{
}

// The parts must be read before any sheet, since cellText needs the formats and shared strings
// that readParts fills.
ConversionOutcome XlsxReader::convert()
{
    if (!readParts())
        return failure(m_error);
    if (m_sheets.empty())
        return failure(QStringLiteral("it lists no worksheet"));
    // Sheets go to the sink in workbook order, and the first sheet that fails ends the conversion.
    for (const Sheet& sheet : m_sheets) {
        if (!convertSheet(sheet))
            return failure(m_error);
    }
    return {};
}

ConversionOutcome XlsxReader::failure(const QString& why) const
{
    // A stop by the sink takes precedence over the budget, and the budget over damage; only a
    // damaged workbook reports why.
    if (m_stopped)
        return {ConversionOutcome::Status::Stopped, QString()};
    if (m_budget.exceeded)
        return {ConversionOutcome::Status::TooLarge,
                QStringLiteral(
                    "The workbook expands past the limit for a file of its size (a decompression bomb?), "
                    "so its reading was stopped.")};
    return {ConversionOutcome::Status::Damaged,
            QStringLiteral("The workbook is damaged or truncated: %1.").arg(why)};
}

// Makes a single pass over the members: only the four named parts are parsed, and every other
// member is passed over.
bool XlsxReader::readParts()
{
    ArchiveInput input(m_path, ArchiveInput::Mode::Zip, m_budget);
    if (!input.open()) {
        m_error = input.error();
        return false;
    }
    bool sawWorkbook = false;
    while (input.next()) {
        const QString name = input.memberName();
        const bool wanted = name == u"xl/workbook.xml" || name == u"xl/_rels/workbook.xml.rels" ||
                            name == u"xl/styles.xml" || name == u"xl/sharedStrings.xml";
        if (!wanted)
            continue;
        if (input.memberIsEncrypted()) {
            m_error = QStringLiteral("its parts are encrypted");
            return false;
        }
        ArchiveMemberDevice device(input);
        QXmlStreamReader xml(&device);
        if (name == u"xl/workbook.xml") {
            sawWorkbook = true;
            readWorkbook(xml);
        } else if (name == u"xl/_rels/workbook.xml.rels") {
            readRelations(xml);
        } else if (name == u"xl/styles.xml") {
            readStyles(xml);
        } else {
            readSharedStrings(xml);
        }
        // A reading error from the archive is reported in place of the XML parser's message, which
        // is given only when the archive has none.
        if (xml.hasError() || !input.error().isEmpty() || input.overBudget()) {
            m_error = input.error().isEmpty() ? QStringLiteral("%1: %2").arg(name, xml.errorString())
                                              : input.error();
            return false;
        }
    }
    // next() can end the loop because reading failed, so the input's error is checked once more
    // here.
    if (!input.error().isEmpty()) {
        m_error = input.error();
        return false;
    }
    // Only xl/workbook.xml is required; a workbook without relations, styles or shared strings
    // leaves those containers empty.
    if (!sawWorkbook) {
        m_error = QStringLiteral("it has no xl/workbook.xml");
        return false;
    }
    return true;
}

void XlsxReader::readWorkbook(QXmlStreamReader& xml)
{
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (isElement(xml, u"workbookPr")) {
            const QStringView flag = xml.attributes().value(QLatin1String("date1904"));
            // Only the values "1" and "true" turn on the 1904 date system; without workbookPr the
            // flag keeps its default.
            m_date1904 = flag == u"1" || flag == u"true";
        } else if (isElement(xml, u"sheet")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            QString id;
            for (const QXmlStreamAttribute& attribute : attributes) {
                // The attribute is matched by its local name alone, so its prefix can be anything.
                if (attribute.name() == u"id") // r:id, whatever prefix the relationships namespace has
                    id = attribute.value().toString();
            }
            m_sheets.push_back({attributes.value(QLatin1String("name")).toString(), id});
        }
    }
}

// Maps each relationship Id to the archive member it points at, which convertSheet then looks up
// by a sheet's id.
void XlsxReader::readRelations(QXmlStreamReader& xml)
{
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && isElement(xml, u"Relationship"))
            m_relations.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                               partName(xml.attributes().value(QLatin1String("Target")).toString()));
    }
}

// Each <xf> inside cellXfs takes the next position in m_cellFormats, and that position is the
// style number a cell's "s" attribute refers to. Any <xf> outside cellXfs is not counted.
void XlsxReader::readStyles(QXmlStreamReader& xml)
{
    QHash<int, SheetNumberFormat> custom;
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // The end of cellXfs is checked before the filter below, which lets only start elements
        // through.
        if (token == QXmlStreamReader::EndElement && isElement(xml, u"cellXfs"))
            inCellFormats = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (isElement(xml, u"numFmt")) {
            custom.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                          SheetNumberFormat::parse(attributes.value(QLatin1String("formatCode"))));
        } else if (isElement(xml, u"cellXfs")) {
            inCellFormats = true;
        } else if (inCellFormats && isElement(xml, u"xf")) {
            const int id = attributes.value(QLatin1String("numFmtId")).toInt();
            // A custom numFmt takes precedence over a builtin of the same id. The custom map is
            // filled from numFmts, which comes before cellXfs in the styles part.
            m_cellFormats.push_back(custom.contains(id) ? custom.value(id) : SheetNumberFormat::builtin(id));
        }
    }
}

void XlsxReader::readSharedStrings(QXmlStreamReader& xml)
{
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && isElement(xml, u"si")) {
            // Each string starts where the bytes so far end. For "ab", "" and "c" the starts are
            // 0, 2, 2 and m_strings is "abc".
            m_stringStarts.push_back(m_strings.size());
            m_strings += richText(xml).toUtf8();
        }
    }
}

// Opens the archive again and scans it from its start for this sheet's part, so every sheet costs
// a full pass.
bool XlsxReader::convertSheet(const Sheet& sheet)
{
    const QString part = m_relations.value(sheet.part);
    // The section is opened before the part is looked for, so even a missing sheet has begun its
    // section.
    m_sink.beginSection(m_member, sheet.name);
    ArchiveInput input(m_path, ArchiveInput::Mode::Zip, m_budget);
    if (!input.open()) {
        m_error = input.error();
        return false;
    }
    while (input.next()) {
        if (input.memberName() != part)
            continue;
        ArchiveMemberDevice device(input);
        QXmlStreamReader xml(&device);
        if (!readSheet(xml, input))
            return false;
        if (xml.hasError() || !input.error().isEmpty() || input.overBudget()) {
            m_error = input.error().isEmpty() ? QStringLiteral("%1: %2").arg(part, xml.errorString())
                                              : input.error();
            return false;
        }
        // Only the first member with the part's name is read.
        return true;
    }
    // The scan ended without the part: this is either a reading error or an absent sheet.
    m_error =
        input.error().isEmpty() ? QStringLiteral("the sheet %1 is missing").arg(sheet.name) : input.error();
    return false;
}

bool XlsxReader::readSheet(QXmlStreamReader& xml, ArchiveInput& input)
{
    SheetRow row;
    // nextRow is the 1-based number of the next record the sink gets, and column is the 0-based
    // column of the next cell.
    qint64 nextRow = 1;
    qint64 column = 0;
    qint64 rowsSinceProgress = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (isElement(xml, u"c")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const qint64 given = SheetRow::columnOf(attributes.value(QLatin1String("r")).toLatin1());
                // columnOf turns a reference such as "C5" into its column. A negative result, for
                // an absent or unreadable "r", keeps the running column, which is one past the
                // previous cell.
                column = given >= 0 ? given : column;
                const QString type = attributes.value(QLatin1String("t")).toString();
                const int style = attributes.value(QLatin1String("s")).toInt();
                QString value;
                // The cell's children: <v> its value (a formula's cached one), <is> an inline string;
                // <f>, the formula itself, is passed over.
                while (xml.readNextStartElement()) {
                    if (isElement(xml, u"v"))
                        value = xml.readElementText();
                    else if (isElement(xml, u"is"))
                        value = richText(xml);
                    else
                        xml.skipCurrentElement();
                }
                // cellText turns the raw value into text by the cell's type and style. Then column
                // moves on for a following cell that has no reference.
                row.setCell(column, cellText(type, style, value));
                ++column;
            } else if (isElement(xml, u"row")) {
                bool numbered = false;
                const qint64 number = xml.attributes().value(QLatin1String("r")).toLongLong(&numbered);
                // Rows left out of the sheet are empty records, so a record's number is its row.
                if (numbered && number > nextRow && !SheetRow::writeEmptyRows(m_sink, number - nextRow))
                    return m_stopped = true, false;
                // An unnumbered row, or one numbered at or below nextRow, keeps the running count.
                nextRow = numbered && number > nextRow ? number : nextRow;
                column = 0;
            }
        } else if (token == QXmlStreamReader::EndElement && isElement(xml, u"row")) {
            // The row's cells are written only at </row>, after all of its <c> elements have been
            // set.
            if (!row.writeTo(m_sink))
                return m_stopped = true, false;
            ++nextRow;
            // Every 4096 rows the sink is told how much input has been consumed, and it may stop
            // the reading.
            if (++rowsSinceProgress == 4096) {
                rowsSinceProgress = 0;
                if (!m_sink.progress(input.consumed(), -1))
                    return m_stopped = true, false;
            }
        }
    }
    // XML errors are not checked here; convertSheet checks xml.hasError() after this returns.
    return true;
}

QByteArray XlsxReader::cellText(QStringView type, int style, const QString& value) const
{
    if (value.isEmpty())
        return QByteArray();
    // A shared-string cell holds an index. An index outside the table gives empty text.
    if (type == u"s") {
        const qint64 index = value.toLongLong();
        if (index < 0 || index >= qint64(m_stringStarts.size()))
            return QByteArray();
        const qint64 start = m_stringStarts[size_t(index)];
        // A string ends where the next one starts, and the last ends at the array's end. With
        // starts 0, 2, 2 and size 3, index 2 is the slice (2, 1), which is "c".
        const qint64 end =
            size_t(index + 1) < m_stringStarts.size() ? m_stringStarts[size_t(index + 1)] : m_strings.size();
        return m_strings.sliced(start, end - start);
    }
    if (type == u"b")
        return value == u"1" ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE");
    if (type.isEmpty() || type == u"n") {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // A value that does not parse as a number is kept as its own text.
        if (!ok)
            return value.toUtf8();
        // A style outside the cell formats, as when there is no styles part, falls back to the
        // general format.
        const bool styled = style >= 0 && style < int(m_cellFormats.size());
        return (styled ? m_cellFormats[size_t(style)] : SheetNumberFormat::general())
            .format(number, m_date1904);
    }
    return value.toUtf8(); // str (a formula's text), inlineStr, e (an error such as #DIV/0!), d (ISO date)
}
