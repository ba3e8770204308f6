/*
 * Turns the tables of an OpenDocument spreadsheet into catalog text. convert opens the file as a
 * zip archive, finds content.xml and streams it through readContent, which opens one sink section
 * per table and writes each row with text as one line. readRow gathers a row's cells into a
 * SheetRow, and cellText gives each cell's shown text or, failing that, its value attribute. Rows
 * without text are only counted, and are written once a row with text follows in the same table.
 */
#include "odsreader.h"

#include "sheetrow.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace {

// A repeat count as the sheet gives it; a hostile count is bounded by the text's limit anyway.
qint64 repeats(const QXmlStreamReader& xml, QStringView attribute)
{
    // An absent, non-numeric, zero or negative count gives 1, so a plain row or cell counts once;
    // "3" gives 3.
    bool ok = false;
    const qint64 count = xml.attributes().value(attribute.toString()).toLongLong(&ok);
    return ok && count > 0 ? count : 1;
}

} // namespace

OdsReader::OdsReader(const QString& path, const QString& member, CatalogTextSink& sink,
                     ArchiveInput::Budget& budget)
    : m_path(path), m_member(member), m_sink(sink), m_budget(budget)
{
}

ConversionOutcome OdsReader::failure(const QString& why) const
{
    // A stop asked for by the sink is checked first and the budget second, so neither is reported
    // as a damaged file.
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
        ArchiveMemberDevice device(input);
        QXmlStreamReader xml(&device);
        const bool read = readContent(xml, input);
        // The read counts only when the XML ended well, the archive reported no error and it
        // stayed within the budget; the archive's own error is preferred as the message.
        if (!read || xml.hasError() || !input.error().isEmpty() || input.overBudget())
            return failure(input.error().isEmpty() ? QStringLiteral("content.xml: %1").arg(xml.errorString())
                                                   : input.error());
        return {};
    }
    // An encrypted OpenDocument file keeps an encryption entry in its manifest and content.xml is
    // then unreadable XML; one without content.xml at all is damaged.
    return failure(input.error().isEmpty() ? QStringLiteral("it has no content.xml") : input.error());
}

bool OdsReader::readContent(QXmlStreamReader& xml, ArchiveInput& input)
{
    qint64 pendingEmptyRows = 0; // written only when a row with text follows in the same table
    qint64 rowsSinceProgress = 0;
    QByteArray row;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.qualifiedName() == u"table:table") {
            m_sink.beginSection(m_member, xml.attributes().value(QLatin1String("table:name")).toString());
            // A new table drops the empty rows still pending, so the empties that end one table
            // never reach the next.
            pendingEmptyRows = 0;
        } else if (xml.qualifiedName() == u"table:table-row") {
            const qint64 count = repeats(xml, u"table:number-rows-repeated");
            if (!readRow(xml, row))
                return false;
            // Example: an empty row repeated 2, then "a" repeated 3, then an empty row repeated
            // 1000 give two empty lines and three "a" lines; the last 1000 are never written.
            if (row.isEmpty()) {
                pendingEmptyRows += count;
                continue;
            }
            if (!SheetRow::writeEmptyRows(m_sink, pendingEmptyRows))
                return m_stopped = true, false;
            pendingEmptyRows = 0;
            row.append('\n');
            for (qint64 i = 0; i < count; ++i) {
                if (!m_sink.write(row.constData(), row.size()))
                    return m_stopped = true, false;
            }
            // The counter grows by the whole repeat count, so one row repeated 10000 times reports
            // progress once, with the bytes consumed so far and -1 as the total.
            if ((rowsSinceProgress += count) >= 4096) {
                rowsSinceProgress = 0;
                if (!m_sink.progress(input.consumed(), -1))
                    return m_stopped = true, false;
            }
        }
    }
    return true;
}

// Consumes the row element up to its end tag. A covered cell still takes up its columns, so the
// cells after it stay in place.
bool OdsReader::readRow(QXmlStreamReader& xml, QByteArray& text)
{
    SheetRow row;
    qint64 column = 0;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"table-cell" && xml.name() != u"covered-table-cell") {
            xml.skipCurrentElement();
            continue;
        }
        const qint64 count = repeats(xml, u"table:number-columns-repeated");
        const QByteArray cell = cellText(xml).toUtf8();
        if (!cell.isEmpty()) {
            // A repeated cell with text is written out, within what a sheet can hold.
            for (qint64 i = 0; i < std::min<qint64>(count, 16384); ++i)
                row.setCell(column + i, cell);
        }
        // The column moves by the full repeat count even for an empty or capped cell: "x" repeated
        // 3 at column 2 fills columns 2 to 4, and the next cell starts at 5.
        column += count;
    }
    if (xml.hasError())
        return false;
    text = row.takeText();
    return true;
}

QString OdsReader::cellText(QXmlStreamReader& xml)
{
    // The attributes are copied now because reading the cell's children moves the reader off its
    // start element.
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString type = attributes.value(QLatin1String("office:value-type")).toString();
    QStringList paragraphs;
    // The paragraphs are the text the sheet shows; spaces (<text:s text:c="n"/>), tabs and line
    // breaks inside them become spaces.
    while (xml.readNextStartElement()) {
        if (xml.name() != u"p") {
            xml.skipCurrentElement();
            continue;
        }
        QString paragraph;
        // depth counts nested elements from the p just entered, so the loop ends at p's own end
        // tag and keeps text inside nested elements.
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                // A missing or unreadable count reads as 0 and becomes 1 space.
                if (xml.name() == u"s")
                    paragraph += QString(
                        std::clamp(xml.attributes().value(QLatin1String("text:c")).toInt(), 1, 1000), u' ');
                else if (xml.name() == u"tab" || xml.name() == u"line-break")
                    paragraph += u' ';
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
                paragraph += xml.text();
                break;
            default:
                break;
            }
        }
        paragraphs << paragraph;
    }
    // With no paragraph the value attributes stand in, by value type; office:value is empty when
    // absent.
    if (!paragraphs.isEmpty())
        return paragraphs.join(u' ');
    if (type == u"date")
        return attributes.value(QLatin1String("office:date-value")).toString();
    if (type == u"boolean")
        return attributes.value(QLatin1String("office:boolean-value")) == u"true" ? QStringLiteral("TRUE")
                                                                                  : QStringLiteral("FALSE");
    if (type == u"string")
        return attributes.value(QLatin1String("office:string-value")).toString();
    return attributes.value(QLatin1String("office:value")).toString();
}
