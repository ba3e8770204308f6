/*
 * Turns an .xlsx workbook into the catalog's text. convert first makes one pass over the archive's
 * members (readParts) to collect the sheet list, the relations that name each sheet's part, the
 * styles and the shared strings. It then reopens the archive once per sheet and streams that
 * sheet's part through readSheet. There the inflated XML is cut into pieces, each parsed on a
 * thread of its own into a PieceRows, and the pieces are replayed in order through one SinkRows;
 * once the cutter stops cutting, the pending pieces are written and the remainder goes to a single
 * streaming parse. failure turns the state a failed step left into the outcome.
 */
#include "xlsxreader.h"

#include "inflateahead.h"
#include "sheetcutter.h"
#include "sheetrow.h"
#include "sheetrows.h"
#include "xlsxsheetparse.h"
#include "xmlpart.h"

#include <QXmlStreamReader>

#include <deque>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// A part's name as the relations give it ("worksheets/sheet1.xml", "/xl/worksheets/sheet1.xml").
QString partName(const QString& target)
{
    // A target beginning with a slash is taken from the archive's root, any other from the folder
    // xl/: "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give
    // "xl/worksheets/sheet1.xml".
    return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
}

// The rows written to the catalog's text. Rows left out of the sheet are empty records, so a
// record's number is its row.
class SinkRows final : public SheetRows
{
public:
    SinkRows(CatalogTextSink& sink, const ArchiveInput& input) : m_sink(sink), m_input(input) {}

    bool begin(bool numbered, qint64 number) override
    {
        // A row numbered past the next record first gets the gap filled: with m_nextRow at 1, a
        // row r="4" writes three empty records, so it becomes the fourth. An unnumbered row, or
        // one at or below m_nextRow, fills nothing and is written as the next record.
        if (numbered && number > m_nextRow && !SheetRow::writeEmptyRows(m_sink, number - m_nextRow))
            return false;
        m_nextRow = numbered && number > m_nextRow ? number : m_nextRow;
        return true;
    }
    // The && means a row the sink refused is not counted and no progress is asked for.
    bool end(SheetRow& row) override { return row.writeTo(m_sink) && counted(); }
    // A row's text read elsewhere (its line feed included).
    bool end(QByteArrayView text) { return m_sink.write(text.data(), text.size()) && counted(); }

private:
    // Advances the record number and, once in 4096 rows, asks the sink to go on, giving the
    // archive's consumed bytes; its false is the caller's stop.
    bool counted()
    {
        ++m_nextRow;
        // The count is raised before the test, so the 4096th row since the last report is the one
        // that reports and resets it.
        if (++m_rowsSinceProgress < 4096)
            return true;
        m_rowsSinceProgress = 0;
        return m_sink.progress(m_input.consumed(), -1);
    }

    CatalogTextSink& m_sink;
    const ArchiveInput& m_input;
    // The number the next record written will have; records start at row 1.
    qint64 m_nextRow = 1;
    qint64 m_rowsSinceProgress = 0;
};

// The rows of a piece of a sheet read on a thread of its own, kept to be written in turn.
class PieceRows final : public SheetRows
{
public:
    bool begin(bool numbered, qint64 number) override
    {
        // The number is kept for the replay, so SinkRows fills gaps in the final order, after the
        // rows of the pieces before this one.
        m_numbers.push_back(numbered ? number : -1);
        return true;
    }
    bool end(SheetRow& row) override
    {
        row.appendTo(m_text);
        return true;
    }

    // Writes them to rows; false when it said stop.
    bool writeTo(SinkRows& rows) const
    {
        qsizetype start = 0;
        for (const qint64 number : m_numbers) {
            // Each row's text is taken to run from start through the next line feed, so numbers
            // and row texts pair up one to one, in order.
            const qsizetype end = m_text.indexOf('\n', start) + 1;
            if (!rows.begin(number >= 0, number) ||
                !rows.end(QByteArrayView(m_text).sliced(start, end - start)))
                return false;
            start = end;
        }
        return true;
    }

private:
    std::vector<qint64> m_numbers; // -1: none given
    QByteArray m_text;             // the rows, a line feed after each
};

} // namespace

// The budget is held by reference and handed to every ArchiveInput this reader opens, the parts
// pass and each sheet's pass alike.
XlsxReader::XlsxReader(const QString& path, const QString& member, CatalogTextSink& sink,
                       ArchiveInput::Budget& budget)
    : m_path(path), m_member(member), m_sink(sink), m_budget(budget)
{
}

// Sheets are converted in the order workbook.xml lists them; the first failing sheet ends the
// conversion.
ConversionOutcome XlsxReader::convert()
{
    if (!readParts())
        return failure(m_error);
    if (m_sheets.empty())
        return failure(QStringLiteral("it lists no worksheet"));
    for (const Sheet& sheet : m_sheets) {
        if (!convertSheet(sheet))
            return failure(m_error);
    }
    return {};
}

// The checks run in this order so the most specific cause wins: a stop the sink asked for is never
// reported as damage, and a shared-strings overflow is reported as such even though the strings'
// read also set m_error.
ConversionOutcome XlsxReader::failure(const QString& why) const
{
    if (m_stopped)
        return {ConversionOutcome::Status::Stopped, QString()};
    // MemoryBudget >> 20 gives the budget in MiB, 256.
    if (m_strings.overBudget())
        return {
            ConversionOutcome::Status::TooLarge,
            QStringLiteral("The workbook's shared strings would take more than %1 MiB of memory, far more "
                           "than any price list needs (a decompression bomb?), so its reading was stopped.")
                .arg(XlsxSharedStrings::MemoryBudget >> 20)};
    // m_damage is set only where a sheet's parse said what was damaged, and m_sheetName names the
    // sheet being read at that moment.
    if (!m_damage.isEmpty())
        return {ConversionOutcome::Status::Damaged,
                QStringLiteral("The workbook is damaged: in the sheet %1, %2.").arg(m_sheetName, m_damage)};
    if (m_budget.exceeded)
        return {ConversionOutcome::Status::TooLarge,
                QStringLiteral(
                    "The workbook expands past the limit for a file of its size (a decompression bomb?), "
                    "so its reading was stopped.")};
    return {ConversionOutcome::Status::Damaged,
            QStringLiteral("The workbook is damaged or truncated: %1.").arg(why)};
}

// Only four parts are read here, each when the zip's member order brings it, so the relations may
// come before workbook.xml; the two are joined only when the sheets are converted. The shared
// strings go to expat straight from the input, the others through a device to QXmlStreamReader.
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
        // Encryption is checked only on the members wanted.
        if (input.memberIsEncrypted()) {
            m_error = QStringLiteral("its parts are encrypted");
            return false;
        }
        if (name == u"xl/sharedStrings.xml") {
            if (!readSharedStrings(input)) {
                // The input's own error, when it has one, wins over what the strings' parse said;
                // the latter is prefixed with the part's name.
                m_error = input.error().isEmpty() ? name + QStringLiteral(": ") + m_error : input.error();
                return false;
            }
            continue;
        }
        ArchiveMemberDevice device(input);
        QXmlStreamReader xml(&device);
        if (name == u"xl/workbook.xml") {
            sawWorkbook = true;
            readWorkbook(xml);
        } else if (name == u"xl/_rels/workbook.xml.rels") {
            readRelations(xml);
        } else {
            m_styles.read(xml);
        }
        // A part fails on its XML error, prefixed with its name, unless the input itself reported
        // one; running past the archive's budget also ends the reading.
        if (xml.hasError() || !input.error().isEmpty() || input.overBudget()) {
            m_error = input.error().isEmpty() ? QStringLiteral("%1: %2").arg(name, xml.errorString())
                                              : input.error();
            return false;
        }
    }
    // next() ends both at the archive's end and on a failure; only the error tells them apart.
    if (!input.error().isEmpty()) {
        m_error = input.error();
        return false;
    }
    if (!sawWorkbook) {
        m_error = QStringLiteral("it has no xl/workbook.xml");
        return false;
    }
    return true;
}

// Sheets are collected in document order, which is workbook order; date1904 is on only for "1" or
// "true", and a later workbookPr overrides an earlier one.
void XlsxReader::readWorkbook(QXmlStreamReader& xml)
{
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"workbookPr") {
            const QStringView flag = xml.attributes().value(QLatin1String("date1904"));
            m_date1904 = flag == u"1" || flag == u"true";
        } else if (xml.name() == u"sheet") {
            const QXmlStreamAttributes attributes = xml.attributes();
            QString id;
            for (const QXmlStreamAttribute& attribute : attributes) {
                // name() is the local name, so the relationship id is found whatever its prefix;
                // the element's last id attribute wins.
                if (attribute.name() == u"id") // r:id, whatever prefix the relationships namespace has
                    id = attribute.value().toString();
            }
            m_sheets.push_back({attributes.value(QLatin1String("name")).toString(), id});
        }
    }
}

void XlsxReader::readRelations(QXmlStreamReader& xml)
{
    while (!xml.atEnd()) {
        // insert replaces, so a repeated Id keeps its last target.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship")
            m_relations.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                               partName(xml.attributes().value(QLatin1String("Target")).toString()));
    }
}

bool XlsxReader::readSharedStrings(ArchiveInput& input)
{
    const bool read = m_strings.read(input);
    // m_error is copied even on success.
    m_error = m_strings.error();
    return read;
}

// Each sheet opens the archive anew and scans its members from the start up to the sheet's part.
// The section is begun before the archive is opened, so it exists even when the sheet then fails.
bool XlsxReader::convertSheet(const Sheet& sheet)
{
    // value() gives an empty name for an id the relations lack.
    const QString part = m_relations.value(sheet.part);
    m_sink.beginSection(m_member, sheet.name);
    m_sheetName = sheet.name;
    ArchiveInput input(m_path, ArchiveInput::Mode::Zip, m_budget);
    if (!input.open()) {
        m_error = input.error();
        return false;
    }
    while (input.next()) {
        if (input.memberName() != part)
            continue;
        // The first member with the part's name is read; the rest of the archive is not scanned.
        return readSheet(input, part);
    }
    // The scan ended without the part: it is reported missing unless the input failed on the way.
    m_error =
        input.error().isEmpty() ? QStringLiteral("the sheet %1 is missing").arg(sheet.name) : input.error();
    return false;
}

namespace {

// A large sheet's XML in pieces of this size (SheetCutter), this many read at once, each on a thread
// of its own, beside the one that inflates the part; a small sheet is one piece.
constexpr qsizetype SheetPieceSize = qsizetype(2) << 20;
// SheetPieceSize is 2 << 20 bytes, 2 MiB. start keeps at most PiecesAhead pieces pending, writing
// the oldest when the count reaches it.
constexpr size_t PiecesAhead = 4;

// What a piece's thread hands back: whether its XML parsed, the parser's error and the sheet's
// damage when not, and its rows waiting to be written.
struct SheetPiece
{
    bool read = false;
    QString error;
    QString damage;
    PieceRows rows;
};

} // namespace

// The sheet's XML cut into pieces that are read side by side, each on a thread of its own, and
// written in turn: the text is the one a single reading gives (a small sheet is one piece).
bool XlsxReader::readSheet(ArchiveInput& input, const QString& name)
{
    // One SinkRows serves the pieces and the remainder alike, so its record numbering runs on
    // across them.
    SinkRows rows(m_sink, input);
    // Each piece gets a parse of its own over the shared strings and styles, which it only reads;
    // xml is taken by value, so the thread owns its bytes. A PieceRows never says stop, so a piece
    // fails only on its XML or on damage.
    const auto readPiece = [this](QByteArray xml) {
        SheetPiece piece;
        XlsxSheetParse parse(m_strings, m_styles, m_date1904, piece.rows);
        XmlPart part(&parse);
        XlsxSheetParse::handle(part);
        piece.read = part.parse(QByteArrayView(xml));
        piece.error = part.error();
        piece.damage = parse.damage();
        return piece;
    };
    std::deque<std::future<SheetPiece>> pending;
    // The oldest piece read, written; false when it could not be read or the sink said stop.
    const auto writeOldest = [&] {
        // get() waits for the piece's thread, or runs a deferred piece here, so pieces are written
        // in the order they were started.
        SheetPiece piece = pending.front().get();
        pending.pop_front();
        // m_stopped stays false here, so failure reports the damage or the XML error.
        if (!piece.read) {
            m_error = name + QStringLiteral(": ") + piece.error;
            m_damage = piece.damage;
            return false;
        }
        // writeTo fails only when the sink said stop.
        if (!piece.rows.writeTo(rows)) {
            m_stopped = true;
            return false;
        }
        return true;
    };
    const auto start = [&](QByteArray xml) {
        try {
            // xml is copied into this first attempt, so it is still there to be moved into the
            // deferred one when no thread can be started.
            pending.push_back(std::async(std::launch::async, readPiece, xml));
        } catch (const std::system_error&) {
            // No thread to be had: the piece is read here, when its turn comes.
            pending.push_back(std::async(std::launch::deferred, readPiece, std::move(xml)));
        }
        // Pending pieces grow to PiecesAhead, then the oldest is written: with four started, the
        // fourth start writes the first and leaves three.
        return pending.size() < PiecesAhead || writeOldest();
    };
    SheetCutter cutter(SheetPieceSize);
    // Where the cutting stops, the rest is read as one stream after the pieces before it.
    std::unique_ptr<XlsxSheetParse> rest;
    // rest is declared before restPart, so restPart, which holds rest as its context, is destroyed
    // first.
    std::unique_ptr<XmlPart> restPart;
    const auto readRest = [&](QByteArrayView bytes, bool last) {
        if (!restPart) {
            // Every piece already started is written before the remainder's first row, keeping
            // rows in sheet order.
            while (!pending.empty()) {
                if (!writeOldest())
                    return false;
            }
            rest = std::make_unique<XlsxSheetParse>(m_strings, m_styles, m_date1904, rows);
            restPart = std::make_unique<XmlPart>(rest.get());
            XlsxSheetParse::handle(*restPart);
        }
        // parseMore is false both when the sink said stop and when the XML or a cell is damaged;
        // the parse's stopped() tells which.
        if (restPart->parseMore(bytes, last))
            return true;
        m_stopped = rest->stopped();
        if (!m_stopped) {
            m_error = name + QStringLiteral(": ") + restPart->error();
            m_damage = rest->damage();
        }
        return false;
    };
    {
        InflateAhead ahead(input);
        for (bool end = false; !end;) {
            const InflateAhead::Chunk& chunk = ahead.take();
            // A negative size is the input's failure; a size of zero marks the part's end and
            // still goes through, so the cutter or the remainder's parse sees the end.
            if (chunk.size < 0) {
                m_error = input.error();
                return false;
            }
            end = chunk.size == 0;
            bool read = true;
            // After the switch, every later chunk goes straight to the remainder's parse.
            if (restPart) {
                read = readRest(QByteArrayView(chunk.data.get(), chunk.size), end);
            } else {
                // Every whole piece the cutter can give is started; a failed start ends the loop.
                cutter.add(chunk.data.get(), chunk.size);
                for (QByteArray piece = cutter.takePiece(); read && !piece.isEmpty();
                     piece = cutter.takePiece())
                    read = start(std::move(piece));
                // Once the cutter stops cutting, what it holds starts the remainder, and end tells
                // the parse whether this was the last chunk.
                if (read && !cutter.cutting())
                    read = readRest(cutter.finish(), end);
            }
            // The chunk's buffer is handed back once its bytes are used, on failure as well as on
            // success; chunk must not be used after this.
            ahead.release();
            if (!read)
                return false;
        }
    }
    // Inflating past the budget ends the sheet here, m_error left as it was.
    if (input.overBudget())
        return false;
    // If the cutter cut to the end, what it still holds is the last piece; a small sheet is this
    // piece alone.
    if (!restPart && !start(cutter.finish()))
        return false;
    // The pieces still pending are written in order.
    while (!pending.empty()) {
        if (!writeOldest())
            return false;
    }
    return true;
}
