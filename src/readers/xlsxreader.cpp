#include "xlsxreader.h"

#include "inflateahead.h"
#include "sheetcutter.h"
#include "sheetrow.h"
#include "xmlpart.h"

#include <QXmlStreamReader>

#include <charconv>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// A part's name as the relations give it ("worksheets/sheet1.xml", "/xl/worksheets/sheet1.xml").
QString partName(const QString& target)
{
    return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
}

bool isElement(const QXmlStreamReader& xml, QStringView name)
{
    return xml.name() == name;
}

bool is(const char* name, const char* wanted)
{
    return std::strcmp(name, wanted) == 0;
}

// The value of an unprefixed attribute; empty when the element has none.
QByteArrayView attribute(const char** attributes, const char* name)
{
    for (; *attributes; attributes += 2) {
        if (is(attributes[0], name))
            return QByteArrayView(attributes[1]);
    }
    return QByteArrayView();
}

// A cell's number as QString::toDouble reads it. A value of digits, point, sign and exponent (all
// but a few) is read from its bytes; anything else (spaces, "NaN", "Inf" in any case) goes
// through QString, whose reading of those differs from the bytes' one.
double numberOf(QByteArrayView value, bool* ok)
{
    // Nearly every value: -?digits(.digits)?, which both readings take alike and round alike (to
    // the nearest double), and std::from_chars reads without Qt's locale machinery.
    if (value.size() <= 24) {
        const char* c = value.begin();
        const char* end = value.end();
        c += c != end && *c == '-';
        const char* digits = c;
        while (c != end && *c >= '0' && *c <= '9')
            ++c;
        bool plain = c != digits;
        if (plain && c != end && *c == '.') {
            const char* decimals = ++c;
            while (c != end && *c >= '0' && *c <= '9')
                ++c;
            plain = c != decimals;
        }
        double number = 0;
        if (plain && c == end && std::from_chars(value.begin(), end, number).ec == std::errc()) {
            *ok = true;
            return number;
        }
    }
    for (const char c : value) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return QString::fromUtf8(value).toDouble(ok);
    }
    return value.toDouble(ok);
}

// An integer as QByteArrayView::toLongLong reads it (which also takes signs and spaces), digits
// alone read here.
qint64 integerOf(QByteArrayView text, bool* ok = nullptr)
{
    if (!text.isEmpty() && text.size() <= 18) {
        qint64 number = 0;
        bool digits = true;
        for (const char c : text) {
            digits = digits && c >= '0' && c <= '9';
            number = number * 10 + (c - '0');
        }
        if (digits) {
            if (ok)
                *ok = true;
            return number;
        }
    }
    return text.toLongLong(ok);
}

int smallIntegerOf(QByteArrayView text)
{
    return text.size() <= 9 && !text.isEmpty() ? int(integerOf(text)) : text.toInt();
}

// The text of an <si> or <is>, followed tag by tag: its <t> pieces (with whatever they enclose),
// the phonetic guides (<rPh>) left out. It ends at the first end tag of the opening element's name.
class RichText
{
public:
    void begin(const char* opener)
    {
        m_opener = opener;
        m_phonetic = 0;
        m_textDepth = 0;
    }
    // Whether the characters now read are the text's.
    bool taking() const { return m_textDepth > 0; }
    void start(const char* name)
    {
        if (m_textDepth > 0)
            ++m_textDepth;
        else if (is(name, "rPh"))
            ++m_phonetic;
        else if (is(name, "t") && m_phonetic == 0)
            m_textDepth = 1;
    }
    // True when this ends the text.
    bool end(const char* name)
    {
        if (m_textDepth > 0) {
            --m_textDepth;
            return false;
        }
        if (is(name, "rPh"))
            --m_phonetic;
        else if (is(name, m_opener))
            return true;
        return false;
    }

private:
    const char* m_opener = "";
    int m_phonetic = 0;
    int m_textDepth = 0;
};

} // namespace

// Where a sheet's rows go, as they are read.
class SheetRows
{
public:
    virtual ~SheetRows() = default;
    // A row begins, its number given or not (numbered); false: stop.
    virtual bool begin(bool numbered, qint64 number) = 0;
    // It ends with these cells; false: stop.
    virtual bool end(SheetRow& row) = 0;
};

// The rows written to the catalog's text. Rows left out of the sheet are empty records, so a
// record's number is its row.
class SinkRows final : public SheetRows
{
public:
    SinkRows(CatalogTextSink& sink, const ArchiveInput& input) : m_sink(sink), m_input(input) {}

    bool begin(bool numbered, qint64 number) override
    {
        if (numbered && number > m_nextRow && !SheetRow::writeEmptyRows(m_sink, number - m_nextRow))
            return false;
        m_nextRow = numbered && number > m_nextRow ? number : m_nextRow;
        return true;
    }
    bool end(SheetRow& row) override { return row.writeTo(m_sink) && counted(); }
    // A row's text read elsewhere (its line feed included).
    bool end(QByteArrayView text) { return m_sink.write(text.data(), text.size()) && counted(); }

private:
    bool counted()
    {
        ++m_nextRow;
        if (++m_rowsSinceProgress < 4096)
            return true;
        m_rowsSinceProgress = 0;
        return m_sink.progress(m_input.consumed(), -1);
    }

    CatalogTextSink& m_sink;
    const ArchiveInput& m_input;
    qint64 m_nextRow = 1;
    qint64 m_rowsSinceProgress = 0;
};

// The rows of a piece of a sheet read on a thread of its own, kept to be written in turn.
class PieceRows final : public SheetRows
{
public:
    bool begin(bool numbered, qint64 number) override
    {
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

// A worksheet as expat reads it: rows and cells wherever they are; a cell's children are its value
// (<v>, a formula's cached one), an inline string (<is>) and what is passed over (<f>, the formula).
struct SheetParse
{
    enum class Mode
    {
        Sheet, // outside any cell
        Cell,  // between a cell's children
        Value, // inside a <v>: characters only
        Rich,  // inside an <is>
        Skip,  // inside another child of a cell
    };

    SheetParse(const XlsxReader& reader, SheetRows& rows) : reader(reader), rows(rows) {}

    const XlsxReader& reader;
    SheetRows& rows;
    bool stopped = false; // the rows said stop
    SheetRow row;
    qint64 column = 0;
    QByteArray scratch; // a cell's number formatted
    Mode mode = Mode::Sheet;
    int skipDepth = 0;
    XlsxReader::CellType type = XlsxReader::CellType::Number;
    int style = 0;
    QByteArray value;
    RichText rich;

    // A cell's t attribute: a number (none, "n"), a shared string, a boolean, or text as it is.
    static XlsxReader::CellType typeOf(const char* type)
    {
        if (!*type || is(type, "n"))
            return XlsxReader::CellType::Number;
        if (is(type, "s"))
            return XlsxReader::CellType::SharedString;
        if (is(type, "b"))
            return XlsxReader::CellType::Boolean;
        return XlsxReader::CellType::Other;
    }

    void stop(XmlPart& part)
    {
        stopped = true;
        part.stop();
    }

    static void startElement(void* data, const char* name, const char** attributes)
    {
        XmlPart& part = *static_cast<XmlPart*>(data);
        SheetParse& s = *static_cast<SheetParse*>(part.context());
        const char* local = XmlPart::localName(name);
        switch (s.mode) {
        case Mode::Sheet:
            if (is(local, "c")) {
                QByteArrayView reference;
                s.type = XlsxReader::CellType::Number;
                s.style = 0;
                for (const char** a = attributes; *a; a += 2) {
                    if (is(a[0], "r"))
                        reference = QByteArrayView(a[1]);
                    else if (is(a[0], "t"))
                        s.type = typeOf(a[1]);
                    else if (is(a[0], "s"))
                        s.style = smallIntegerOf(QByteArrayView(a[1]));
                }
                const qint64 given = SheetRow::columnOf(reference);
                s.column = given >= 0 ? given : s.column;
                s.value.truncate(0); // its room kept: clear() would free it
                s.mode = Mode::Cell;
            } else if (is(local, "row")) {
                bool numbered = false;
                const qint64 number = integerOf(attribute(attributes, "r"), &numbered);
                if (!s.rows.begin(numbered, number))
                    return s.stop(part);
                s.column = 0;
            }
            break;
        case Mode::Cell:
            // Only the last <v> or <is> counts.
            if (is(local, "v")) {
                s.value.truncate(0); // its room kept: clear() would free it
                s.mode = Mode::Value;
            } else if (is(local, "is")) {
                s.value.truncate(0); // its room kept: clear() would free it
                s.rich.begin("is");
                s.mode = Mode::Rich;
            } else {
                s.skipDepth = 1;
                s.mode = Mode::Skip;
            }
            break;
        case Mode::Value:
            part.stop(QStringLiteral("Expected character data."));
            break;
        case Mode::Rich:
            s.rich.start(local);
            break;
        case Mode::Skip:
            ++s.skipDepth;
            break;
        }
    }

    static void endElement(void* data, const char* name)
    {
        XmlPart& part = *static_cast<XmlPart*>(data);
        SheetParse& s = *static_cast<SheetParse*>(part.context());
        switch (s.mode) {
        case Mode::Sheet:
            if (is(XmlPart::localName(name), "row") && !s.rows.end(s.row))
                return s.stop(part);
            break;
        case Mode::Cell: // the cell's own end tag (or, in a malformed cell, the first end tag met)
            s.row.setCell(s.column, s.reader.cellText(s.type, s.style, s.value, s.scratch));
            ++s.column;
            s.mode = Mode::Sheet;
            break;
        case Mode::Value:
            s.mode = Mode::Cell;
            break;
        case Mode::Rich:
            if (s.rich.end(XmlPart::localName(name)))
                s.mode = Mode::Cell;
            break;
        case Mode::Skip:
            if (--s.skipDepth == 0)
                s.mode = Mode::Cell;
            break;
        }
    }

    // Sets the part's handlers to these.
    static void handle(XmlPart& part)
    {
        XML_SetElementHandler(part.parser(), startElement, endElement);
        XML_SetCharacterDataHandler(part.parser(), characters);
    }

    static void characters(void* data, const char* text, int size)
    {
        SheetParse& s = *static_cast<SheetParse*>(static_cast<XmlPart*>(data)->context());
        if (s.mode == Mode::Value || (s.mode == Mode::Rich && s.rich.taking()))
            s.value.append(text, size);
    }
};

// The shared strings: each <si>'s text appended to the reader's one buffer of them.
struct SharedStringsParse
{
    explicit SharedStringsParse(XlsxReader& reader) : reader(reader) {}

    XlsxReader& reader;
    bool inString = false;
    RichText rich;

    static void startElement(void* data, const char* name, const char**)
    {
        SharedStringsParse& s = *static_cast<SharedStringsParse*>(static_cast<XmlPart*>(data)->context());
        const char* local = XmlPart::localName(name);
        if (s.inString) {
            s.rich.start(local);
        } else if (is(local, "si")) {
            s.reader.m_stringStarts.push_back(s.reader.m_strings.size());
            s.rich.begin("si");
            s.inString = true;
        }
    }

    static void endElement(void* data, const char* name)
    {
        SharedStringsParse& s = *static_cast<SharedStringsParse*>(static_cast<XmlPart*>(data)->context());
        if (s.inString && s.rich.end(XmlPart::localName(name)))
            s.inString = false;
    }

    static void characters(void* data, const char* text, int size)
    {
        SharedStringsParse& s = *static_cast<SharedStringsParse*>(static_cast<XmlPart*>(data)->context());
        if (s.inString && s.rich.taking())
            s.reader.m_strings.append(text, size);
    }
};

XlsxReader::XlsxReader(const QString& path, const QString& member, CatalogTextSink& sink,
                       ArchiveInput::Budget& budget)
    : m_path(path), m_member(member), m_sink(sink), m_budget(budget)
{
}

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

ConversionOutcome XlsxReader::failure(const QString& why) const
{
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
        if (name == u"xl/sharedStrings.xml") {
            if (!readSharedStrings(input)) {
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
            readStyles(xml);
        }
        if (xml.hasError() || !input.error().isEmpty() || input.overBudget()) {
            m_error = input.error().isEmpty() ? QStringLiteral("%1: %2").arg(name, xml.errorString())
                                              : input.error();
            return false;
        }
    }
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

void XlsxReader::readWorkbook(QXmlStreamReader& xml)
{
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (isElement(xml, u"workbookPr")) {
            const QStringView flag = xml.attributes().value(QLatin1String("date1904"));
            m_date1904 = flag == u"1" || flag == u"true";
        } else if (isElement(xml, u"sheet")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            QString id;
            for (const QXmlStreamAttribute& attribute : attributes) {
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
        if (xml.readNext() == QXmlStreamReader::StartElement && isElement(xml, u"Relationship"))
            m_relations.insert(xml.attributes().value(QLatin1String("Id")).toString(),
                               partName(xml.attributes().value(QLatin1String("Target")).toString()));
    }
}

void XlsxReader::readStyles(QXmlStreamReader& xml)
{
    QHash<int, SheetNumberFormat> custom;
    bool inCellFormats = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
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
            m_cellFormats.push_back(custom.contains(id) ? custom.value(id) : SheetNumberFormat::builtin(id));
        }
    }
}

bool XlsxReader::readSharedStrings(ArchiveInput& input)
{
    SharedStringsParse parse(*this);
    XmlPart part(&parse);
    XML_SetElementHandler(part.parser(), SharedStringsParse::startElement, SharedStringsParse::endElement);
    XML_SetCharacterDataHandler(part.parser(), SharedStringsParse::characters);
    const bool read = part.parse(input);
    m_error = part.error();
    return read && !input.overBudget();
}

bool XlsxReader::convertSheet(const Sheet& sheet)
{
    const QString part = m_relations.value(sheet.part);
    m_sink.beginSection(m_member, sheet.name);
    ArchiveInput input(m_path, ArchiveInput::Mode::Zip, m_budget);
    if (!input.open()) {
        m_error = input.error();
        return false;
    }
    while (input.next()) {
        if (input.memberName() != part)
            continue;
        return readSheet(input, part);
    }
    m_error =
        input.error().isEmpty() ? QStringLiteral("the sheet %1 is missing").arg(sheet.name) : input.error();
    return false;
}

namespace {

// A large sheet's XML in pieces of this size (SheetCutter), this many read at once, each on a thread
// of its own, beside the one that inflates the part; a small sheet is one piece.
constexpr qsizetype SheetPieceSize = qsizetype(2) << 20;
constexpr size_t PiecesAhead = 4;

struct SheetPiece
{
    bool read = false;
    QString error;
    PieceRows rows;
};

} // namespace

// The sheet's XML cut into pieces that are read side by side, each on a thread of its own, and
// written in turn: the text is the one a single reading gives (a small sheet is one piece).
bool XlsxReader::readSheet(ArchiveInput& input, const QString& name)
{
    SinkRows rows(m_sink, input);
    const auto readPiece = [this](QByteArray xml) {
        SheetPiece piece;
        SheetParse parse(*this, piece.rows);
        XmlPart part(&parse);
        SheetParse::handle(part);
        piece.read = part.parse(QByteArrayView(xml));
        piece.error = part.error();
        return piece;
    };
    std::deque<std::future<SheetPiece>> pending;
    // The oldest piece read, written; false when it could not be read or the sink said stop.
    const auto writeOldest = [&] {
        SheetPiece piece = pending.front().get();
        pending.pop_front();
        if (!piece.read) {
            m_error = name + QStringLiteral(": ") + piece.error;
            return false;
        }
        if (!piece.rows.writeTo(rows)) {
            m_stopped = true;
            return false;
        }
        return true;
    };
    const auto start = [&](QByteArray xml) {
        try {
            pending.push_back(std::async(std::launch::async, readPiece, xml));
        } catch (const std::system_error&) {
            // No thread to be had: the piece is read here, when its turn comes.
            pending.push_back(std::async(std::launch::deferred, readPiece, std::move(xml)));
        }
        return pending.size() < PiecesAhead || writeOldest();
    };
    SheetCutter cutter(SheetPieceSize);
    // Where the cutting stops, the rest is read as one stream after the pieces before it.
    std::unique_ptr<SheetParse> rest;
    std::unique_ptr<XmlPart> restPart;
    const auto readRest = [&](QByteArrayView bytes, bool last) {
        if (!restPart) {
            while (!pending.empty()) {
                if (!writeOldest())
                    return false;
            }
            rest = std::make_unique<SheetParse>(*this, rows);
            restPart = std::make_unique<XmlPart>(rest.get());
            SheetParse::handle(*restPart);
        }
        if (restPart->parseMore(bytes, last))
            return true;
        m_stopped = rest->stopped;
        if (!m_stopped)
            m_error = name + QStringLiteral(": ") + restPart->error();
        return false;
    };
    {
        InflateAhead ahead(input);
        for (bool end = false; !end;) {
            const InflateAhead::Chunk& chunk = ahead.take();
            if (chunk.size < 0) {
                m_error = input.error();
                return false;
            }
            end = chunk.size == 0;
            bool read = true;
            if (restPart) {
                read = readRest(QByteArrayView(chunk.data.get(), chunk.size), end);
            } else {
                cutter.add(chunk.data.get(), chunk.size);
                for (QByteArray piece = cutter.takePiece(); read && !piece.isEmpty();
                     piece = cutter.takePiece())
                    read = start(std::move(piece));
                if (read && !cutter.cutting())
                    read = readRest(cutter.finish(), end);
            }
            ahead.release();
            if (!read)
                return false;
        }
    }
    if (input.overBudget())
        return false;
    if (!restPart && !start(cutter.finish()))
        return false;
    while (!pending.empty()) {
        if (!writeOldest())
            return false;
    }
    return true;
}

QByteArrayView XlsxReader::cellText(CellType type, int style, QByteArrayView value, QByteArray& scratch) const
{
    if (value.isEmpty())
        return QByteArrayView();
    if (type == CellType::SharedString) {
        const qint64 index = integerOf(value);
        if (index < 0 || index >= qint64(m_stringStarts.size()))
            return QByteArrayView();
        const qint64 start = m_stringStarts[size_t(index)];
        const qint64 end =
            size_t(index + 1) < m_stringStarts.size() ? m_stringStarts[size_t(index + 1)] : m_strings.size();
        return QByteArrayView(m_strings).sliced(start, end - start);
    }
    if (type == CellType::Boolean)
        return value == "1" ? QByteArrayView("TRUE") : QByteArrayView("FALSE");
    if (type == CellType::Number) {
        bool ok = false;
        const double number = numberOf(value, &ok);
        if (!ok)
            return value;
        const bool styled = style >= 0 && style < int(m_cellFormats.size());
        if (styled)
            m_cellFormats[size_t(style)].formatTo(number, m_date1904, scratch);
        else
            SheetNumberFormat::general().formatTo(number, m_date1904, scratch);
        return scratch;
    }
    return value; // str (a formula's text), inlineStr, e (an error such as #DIV/0!), d (ISO date)
}
