#include "odsreader.h"

#include "sheetrow.h"
#include "xmlpart.h"

#include <algorithm>
#include <cstring>

namespace {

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

// A repeat count as the sheet gives it; a hostile count is bounded by the text's limit anyway.
qint64 repeats(const char** attributes, const char* local)
{
    bool ok = false;
    const qint64 count = attribute(attributes, "table", local).toLongLong(&ok);
    return ok && count > 0 ? count : 1;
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

    OdsContentParse(OdsReader& reader, ArchiveInput& input) : reader(reader), input(input) {}

    OdsReader& reader;
    ArchiveInput& input;
    Mode mode = Mode::Content;
    Mode afterSkip = Mode::Content;
    int depth = 0; // of a paragraph or of what is skipped
    qint64 pendingEmptyRows = 0; // written only when a row with text follows in the same table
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
            } else if (XmlPart::isQualified(name, "table", "table-row")) {
                s.rowCount = repeats(attributes, "number-rows-repeated");
                s.column = 0;
                s.mode = Mode::Row;
            }
            break;
        case Mode::Row: {
            const QByteArrayView local = localOf(name);
            if (local != "table-cell" && local != "covered-table-cell")
                return s.skip(Mode::Row);
            s.cellCount = repeats(attributes, "number-columns-repeated");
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
            const QByteArrayView text = s.cellHasParagraph ? QByteArrayView(s.cellText) : QByteArrayView(s.cellValue);
            if (!text.isEmpty()) {
                // A repeated cell with text is written out, within what a sheet can hold.
                for (qint64 i = 0; i < std::min<qint64>(s.cellCount, 16384); ++i)
                    s.row.setCell(s.column + i, text);
            }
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
        if (rowText.isEmpty()) {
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
        if (!part.parse(input) || !input.error().isEmpty() || input.overBudget())
            return failure(input.error().isEmpty() ? QStringLiteral("content.xml: %1").arg(part.error())
                                                   : input.error());
        return {};
    }
    // An encrypted OpenDocument file keeps an encryption entry in its manifest and content.xml is
    // then unreadable XML; one without content.xml at all is damaged.
    return failure(input.error().isEmpty() ? QStringLiteral("it has no content.xml") : input.error());
}
