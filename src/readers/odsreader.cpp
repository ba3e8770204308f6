#include "odsreader.h"

#include "sheetrow.h"
#include "sheetvalues.h"
#include "xmlpart.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>

namespace {

constexpr QStringView ManifestNamespace(u"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");
// A manifest lists the files of the package: some hundred bytes each.
constexpr qint64 ManifestLimit = qint64(4) << 20;

// The local part of a name given with its prefix: "uri\x01table-cell\x01table" -> "table-cell".
QByteArrayView localOf(const char* name)
{
    const char* start = std::strchr(name, '\x01');
    start = start ? start + 1 : name;
    const char* end = std::strchr(start, '\x01');
    return end ? QByteArrayView(start, end - start) : QByteArrayView(start);
}

// The value of the attribute prefix:local; empty when the element has none.
QByteArrayView attribute(const char** attributes, const char* prefix, const char* local)
{
    for (; *attributes; attributes += 2) {
        if (XmlPart::isQualified(attributes[0], prefix, local))
            return QByteArrayView(attributes[1]);
    }
    return QByteArrayView();
}

// The largest table LibreOffice holds: 16,384 columns, and 16,777,216 rows with its large sheets
// on (1,048,576 otherwise, as in Excel). What a file puts past them no office suite shows (Calc
// warns that the data could not be loaded completely), so it is left out here too.
constexpr qint64 MaxColumns = qint64(1) << 14;
constexpr qint64 MaxRows = qint64(1) << 24;

// A repeat count as the sheet gives it, at most limit: a count past the largest table means "to
// its end" (the empty rows and cells a sheet ends with are often written as one huge repeat);
// anything but digits counts once.
qint64 repeats(const char** attributes, const char* local, qint64 limit)
{
    const qint64 count = SheetValues::countOf(attribute(attributes, "table", local));
    if (count == SheetValues::Overflow)
        return limit;
    return count > 0 ? std::min(count, limit) : 1;
}

} // namespace

// content.xml as expat reads it: tables and rows wherever they are; a row's children are its cells
// (and what is passed over), a cell's are its paragraphs, the text it shows.
struct OdsContentParse
{
    enum class Mode
    {
        Content,   // outside any row
        Row,       // between a row's children
        Cell,      // between a cell's children
        Paragraph, // inside a <text:p>
        Skip,      // inside another child of a row or a cell
    };

    OdsContentParse(OdsReader& reader, ArchiveInput& input)
        : reader(reader), input(input), rowLimit(reader.m_sink.expansionLimit())
    {
    }

    OdsReader& reader;
    ArchiveInput& input;
    const qint64 rowLimit; // the bytes a row's text may take
    Mode mode = Mode::Content;
    Mode afterSkip = Mode::Content;
    int depth = 0;               // of a paragraph or of what is skipped
    qint64 pendingEmptyRows = 0; // written only when a row with text follows in the same table
    qint64 tableRows = 0;        // the rows of the table so far, empty ones pending included
    qint64 rowsSinceProgress = 0;
    qint64 rowCount = 1;
    SheetRow row;
    QByteArray rowText;
    qint64 column = 0;
    qint64 cellCount = 1;
    bool cellHasParagraph = false;
    QByteArray cellText;
    QByteArray cellValue; // the value shown when the cell has no paragraph

    void stop(XmlPart& part)
    {
        reader.m_stopped = true;
        part.stop();
    }

    void skip(Mode back)
    {
        afterSkip = back;
        depth = 1;
        mode = Mode::Skip;
    }

    static void startElement(void* data, const char* name, const char** attributes)
    {
        XmlPart& part = *static_cast<XmlPart*>(data);
        OdsContentParse& s = *static_cast<OdsContentParse*>(part.context());
        switch (s.mode) {
        case Mode::Content:
            if (XmlPart::isQualified(name, "table", "table")) {
                s.reader.m_sink.beginSection(s.reader.m_member,
                                             QString::fromUtf8(attribute(attributes, "table", "name")));
                s.pendingEmptyRows = 0;
                s.tableRows = 0;
            } else if (XmlPart::isQualified(name, "table", "table-row")) {
                // Rows past the table's last are counted in none.
                s.rowCount =
                    std::min(repeats(attributes, "number-rows-repeated", MaxRows), MaxRows - s.tableRows);
                s.column = 0;
                s.mode = Mode::Row;
            }
            break;
        case Mode::Row: {
            const QByteArrayView local = localOf(name);
            if (local != "table-cell" && local != "covered-table-cell")
                return s.skip(Mode::Row);
            // Cells past the row's last are set in none.
            s.cellCount =
                std::min(repeats(attributes, "number-columns-repeated", MaxColumns), MaxColumns - s.column);
            s.cellHasParagraph = false;
            s.cellText.truncate(0);
            const QByteArrayView type = attribute(attributes, "office", "value-type");
            if (type == "date")
                s.cellValue = attribute(attributes, "office", "date-value").toByteArray();
            else if (type == "boolean")
                s.cellValue = attribute(attributes, "office", "boolean-value") == "true" ? "TRUE" : "FALSE";
            else if (type == "string")
                s.cellValue = attribute(attributes, "office", "string-value").toByteArray();
            else
                s.cellValue = attribute(attributes, "office", "value").toByteArray();
            s.mode = Mode::Cell;
            break;
        }
        case Mode::Cell:
            if (localOf(name) != "p")
                return s.skip(Mode::Cell);
            // The paragraphs are the text the sheet shows, a space between them.
            if (s.cellHasParagraph)
                s.cellText.append(' ');
            s.cellHasParagraph = true;
            s.depth = 1;
            s.mode = Mode::Paragraph;
            break;
        case Mode::Paragraph: {
            ++s.depth;
            // Spaces (<text:s text:c="n"/>), tabs and line breaks inside a paragraph become spaces.
            const QByteArrayView local = localOf(name);
            if (local == "s")
                s.cellText.append(std::clamp(attribute(attributes, "text", "c").toInt(), 1, 1000), ' ');
            else if (local == "tab" || local == "line-break")
                s.cellText.append(' ');
            break;
        }
        case Mode::Skip:
            ++s.depth;
            break;
        }
    }

    static void endElement(void* data, const char*)
    {
        XmlPart& part = *static_cast<XmlPart*>(data);
        OdsContentParse& s = *static_cast<OdsContentParse*>(part.context());
        switch (s.mode) {
        case Mode::Content:
            break;
        case Mode::Row: // the row's own end tag
            s.mode = Mode::Content;
            if (!s.endRow())
                s.stop(part);
            break;
        case Mode::Cell: { // the cell's own end tag
            const QByteArrayView text =
                s.cellHasParagraph ? QByteArrayView(s.cellText) : QByteArrayView(s.cellValue);
            // A repeated cell with text is written out, the row held until it ends: a long text
            // repeated across the row must not fill the memory before the text's limit is met.
            if (!text.isEmpty() && s.row.size() + text.size() * s.cellCount > s.rowLimit) {
                s.reader.m_rowTooLarge = true;
                return part.stop();
            }
            for (qint64 i = 0; !text.isEmpty() && i < s.cellCount; ++i)
                s.row.setCell(s.column + i, text);
            s.column += s.cellCount;
            s.mode = Mode::Row;
            break;
        }
        case Mode::Paragraph:
            if (--s.depth == 0)
                s.mode = Mode::Cell;
            break;
        case Mode::Skip:
            if (--s.depth == 0)
                s.mode = s.afterSkip;
            break;
        }
    }

    static void characters(void* data, const char* text, int size)
    {
        OdsContentParse& s = *static_cast<OdsContentParse*>(static_cast<XmlPart*>(data)->context());
        if (s.mode == Mode::Paragraph)
            s.cellText.append(text, size);
    }

    // False when the sink said stop.
    bool endRow()
    {
        rowText = row.takeText();
        tableRows += rowCount; // never past MaxRows: rowCount is at most what is left
        if (rowText.isEmpty() || rowCount == 0) {
            pendingEmptyRows += rowCount;
            return true;
        }
        if (!SheetRow::writeEmptyRows(reader.m_sink, pendingEmptyRows))
            return false;
        pendingEmptyRows = 0;
        rowText.append('\n');
        for (qint64 i = 0; i < rowCount; ++i) {
            if (!reader.m_sink.write(rowText.constData(), rowText.size()))
                return false;
        }
        if ((rowsSinceProgress += rowCount) >= 4096) {
            rowsSinceProgress = 0;
            if (!reader.m_sink.progress(input.consumed(), -1))
                return false;
        }
        return true;
    }
};

OdsReader::OdsReader(const QString& path, const QString& member, CatalogTextSink& sink,
                     ArchiveInput::Budget& budget)
    : m_path(path), m_member(member), m_sink(sink), m_budget(budget)
{
}

ConversionOutcome OdsReader::failure(const QString& why) const
{
    if (m_stopped)
        return {ConversionOutcome::Status::Stopped, QString()};
    if (m_rowTooLarge)
        return {ConversionOutcome::Status::TooLarge,
                QStringLiteral("A row of the spreadsheet repeats its cells past the limit for a file of its "
                               "size, so its reading was stopped.")};
    if (m_budget.exceeded)
        return {
            ConversionOutcome::Status::TooLarge,
            QStringLiteral("The spreadsheet expands past the limit for a file of its size (a decompression "
                           "bomb?), so its reading was stopped.")};
    return {ConversionOutcome::Status::Damaged,
            QStringLiteral("The spreadsheet is damaged or truncated: %1.").arg(why)};
}

ConversionOutcome OdsReader::convert()
{
    ArchiveInput input(m_path, ArchiveInput::Mode::Zip, m_budget);
    if (!input.open())
        return failure(input.error());
    while (input.next()) {
        if (input.memberName() != u"content.xml")
            continue;
        if (input.memberIsEncrypted())
            return {ConversionOutcome::Status::Protected,
                    QStringLiteral("The spreadsheet is protected by a password.")};
        OdsContentParse parse(*this, input);
        XmlPart part(&parse);
        part.returnPrefixes();
        XML_SetElementHandler(part.parser(), OdsContentParse::startElement, OdsContentParse::endElement);
        XML_SetCharacterDataHandler(part.parser(), OdsContentParse::characters);
        if (!part.parse(input) || !input.error().isEmpty() || input.overBudget()) {
            if (!m_stopped && !m_rowTooLarge && !input.overBudget() && isEncrypted())
                return protectedOutcome();
            return failure(input.error().isEmpty() ? QStringLiteral("content.xml: %1").arg(part.error())
                                                   : input.error());
        }
        return {};
    }
    if (input.error().isEmpty() && isEncrypted())
        return protectedOutcome();
    return failure(input.error().isEmpty() ? QStringLiteral("it has no content.xml") : input.error());
}

ConversionOutcome OdsReader::protectedOutcome()
{
    return {ConversionOutcome::Status::Protected,
            QStringLiteral("The spreadsheet is protected by a password.")};
}

// A spreadsheet saved with a password keeps its zip entries plain but their bytes encrypted, and
// says so in its manifest: an entry with encryption data. Asked only once content.xml could not be
// read (it is then no XML), so a plain spreadsheet is never read twice.
bool OdsReader::isEncrypted() const
{
    ArchiveInput input(m_path, ArchiveInput::Mode::Zip, m_budget);
    if (!input.open())
        return false;
    while (input.next()) {
        if (input.memberName() != u"META-INF/manifest.xml")
            continue;
        QByteArray manifest;
        if (!input.readAll(manifest, ManifestLimit))
            return false;
        QXmlStreamReader xml(manifest);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"encryption-data" &&
                xml.namespaceUri() == ManifestNamespace)
                return true;
        }
        return false;
    }
    return false;
}
