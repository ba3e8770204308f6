#include "xlswriter.h"

#include "asciitext.h"
#include "littleendianbytes.h"
#include "recordtext.h"
#include "tablesource.h"
#include "xlsstream.h"
#include "xlsutf16text.h"

#include <QFileDevice>
#include <QHash>
#include <QString>
#include <QtEndian>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Record identifiers.
enum : quint16
{
    RecEof = 0x000A,
    RecContinue = 0x003C,
    RecWindow1 = 0x003D,
    RecCodepage = 0x0042,
    RecBoundSheet = 0x0085,
    RecFont = 0x0031,
    RecSst = 0x00FC,
    RecLabelSst = 0x00FD,
    RecExtSst = 0x00FF,
    RecXf = 0x00E0,
    RecDimensions = 0x0200,
    RecNumber = 0x0203,
    RecWindow2 = 0x023E,
    RecStyle = 0x0293,
    RecBof = 0x0809,
};

// Longest record body; longer data continues in CONTINUE records.
constexpr int MaxRecordData = 8224;
// The default cell format: the one after the 15 style formats.
constexpr quint16 CellXf = 15;
constexpr qsizetype MaxInternedLength = 64;
constexpr qsizetype MaxInterned = 65536;

using Bytes = LittleEndianBytes;

// A short text as BIFF8 writes names: 8-bit length, flags, Latin-1 characters.
void appendShortText(Bytes& bytes, const char* latin1)
{
    const auto n = quint8(std::strlen(latin1));
    bytes.u8(n).u8(0);
    bytes.data.append(latin1, n);
}

// What the measuring run learns for the writing run.
struct Layout
{
    std::vector<quint32> sheetOffsets;
    quint32 stringReferences = 0;
    quint32 uniqueStrings = 0;
};

enum class CellKind
{
    Empty,
    Number,
    Text
};

struct CellValue
{
    CellKind kind = CellKind::Empty;
    double number = 0;
};

CellValue classify(const TableSource& table, int column, QByteArrayView text)
{
    if (text.isEmpty())
        return {};
    // Only plain digits: "+5", " 5" and "05" stay text, so the cell reads back as shown. Fifteen
    // digits at most, which a double holds exactly.
    if (table.isNumberColumn(column) && text.size() <= 15 && (text.size() == 1 || text[0] != '0')) {
        qint64 value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return {CellKind::Text, 0};
            value = value * 10 + (c - '0');
        }
        return {CellKind::Number, double(value)};
    }
    return {CellKind::Text, 0};
}

// Gives each text cell its index in the shared-string table, the same in both runs: short texts
// (catalog names, captions) are shared, longer ones get an entry each, so the table never needs
// to remember the records.
class StringIndexer
{
public:
    // The index of text, and whether it is new (to be written to the table).
    quint32 index(QByteArrayView text, bool* isNew)
    {
        *isNew = true;
        if (text.size() <= MaxInternedLength) {
            // Rows of one catalog follow each other: most lookups are the name met last.
            if (m_lastIndex >= 0 && text == QByteArrayView(m_lastKey)) {
                *isNew = false;
                return quint32(m_lastIndex);
            }
            const auto found = m_interned.constFind(QByteArray::fromRawData(text.data(), text.size()));
            if (found != m_interned.cend()) {
                *isNew = false;
                m_lastKey = found.key();
                m_lastIndex = *found;
                return *found;
            }
            if (m_interned.size() < MaxInterned)
                m_interned.insert(text.toByteArray(), m_next);
        }
        return m_next++;
    }
    quint32 count() const { return m_next; }

private:
    QHash<QByteArray, quint32> m_interned;
    quint32 m_next = 0;
    QByteArray m_lastKey;
    qint64 m_lastIndex = -1;
};

// Writes the shared-string table, splitting it into CONTINUE records where a record is full. In
// the measuring run only the sizes are kept, not the bytes.
class SstWriter
{
public:
    SstWriter(XlsStream& stream, const Layout& layout) : m_stream(stream), m_recordStart(stream.position())
    {
        // Excel's index into the table: the place of every bucketSize-th string, at most 128.
        m_bucketSize = std::max<quint32>(8, (layout.uniqueStrings + 127) / 128);
        char head[8];
        qToLittleEndian(layout.stringReferences, head);
        qToLittleEndian(layout.uniqueStrings, head + 4);
        append(QByteArrayView(head, 8));
        m_body.reserve(MaxRecordData);
    }

    // Text as UTF-8. ASCII, nearly every record, goes over byte for byte: it is its own one-byte
    // form.
    void add(QByteArrayView utf8)
    {
        if (AsciiText::is(utf8)) {
            addUnits(utf8.size(), true, [&](qsizetype from, qsizetype n) { append(utf8.sliced(from, n)); });
            return;
        }
        if (m_stream.counting() && RecordText::isUtf8(utf8)) {
            // The measuring run needs the length and the form only, which the lead bytes tell:
            // one unit a character, two beyond the basic plane; one-byte form while every
            // character is below U+0100 (lead bytes below 0xC4).
            qsizetype units = 0;
            unsigned char highest = 0;
            for (const char c : utf8) {
                const auto b = static_cast<unsigned char>(c);
                if ((b & 0xC0) != 0x80) {
                    units += b >= 0xF0 ? 2 : 1;
                    highest = std::max(highest, b);
                }
            }
            const bool latin1 = highest < 0xC4;
            addUnits(units, latin1, [&](qsizetype, qsizetype n) { m_size += n * (latin1 ? 1 : 2); });
            return;
        }
        if (!m_text.decode(utf8))
            m_text.assign(RecordText::decode(utf8));
        const char16_t* units = m_text.units().data();
        const bool latin1 = m_text.latin1();
        addUnits(qsizetype(m_text.units().size()), latin1, [&](qsizetype from, qsizetype n) {
            if (m_stream.counting()) {
                m_size += n * (latin1 ? 1 : 2);
                return;
            }
            const qsizetype at = m_body.size();
            m_body.resize(at + n * (latin1 ? 1 : 2));
            char* out = m_body.data() + at;
            for (qsizetype i = from; i < from + n; ++i) {
                *out++ = char(units[i] & 0xFF);
                if (!latin1)
                    *out++ = char(units[i] >> 8);
            }
            m_size = m_body.size();
        });
    }

    // Writes the last record and the index that follows the table.
    void finish()
    {
        writeRecord();
        if (m_stream.counting()) {
            // The index holds a place for every bucketSize-th string, and the bucket size comes
            // from the number of strings, known only now: only its size counts here.
            const quint32 bucket = std::max<quint32>(8, (m_added + 127) / 128);
            const quint32 buckets = (m_added + bucket - 1) / bucket;
            m_stream.record(RecExtSst, QByteArray(2 + 8 * qsizetype(buckets), '\0'));
            return;
        }
        Bytes index;
        index.u16(quint16(m_bucketSize));
        index.data.append(m_index.data);
        m_stream.record(RecExtSst, index.data);
    }

private:
    // One string of length UTF-16 units; copy(from, n) puts units from..from+n into the record.
    template <typename Copy> void addUnits(qsizetype length, bool latin1, const Copy& copy)
    {
        length = std::min<qsizetype>(length, XlsWriter::MaxCellCharacters);
        const int unit = latin1 ? 1 : 2;
        // The length and flags may not be split from the first character.
        if (m_size + 3 + unit > MaxRecordData)
            newRecord();
        if (m_added++ % m_bucketSize == 0 && !m_stream.counting())
            m_index.u32(quint32(m_recordStart + 4 + m_size)).u16(quint16(4 + m_size)).u16(0);
        char head[3];
        qToLittleEndian(quint16(length), head);
        head[2] = char(latin1 ? 0 : 1);
        append(QByteArrayView(head, 3));
        qsizetype done = 0;
        while (done < length) {
            qsizetype room = (MaxRecordData - m_size) / unit;
            if (room == 0) {
                newRecord();
                // A continued string starts its CONTINUE record with its flags again.
                append(QByteArrayView(head + 2, 1));
                room = (MaxRecordData - m_size) / unit;
            }
            const qsizetype n = std::min(room, length - done);
            copy(done, n);
            done += n;
        }
    }

    void append(QByteArrayView bytes)
    {
        if (!m_stream.counting())
            m_body.append(bytes);
        m_size += bytes.size();
    }

    void writeRecord()
    {
        if (m_stream.counting()) {
            // The header and the body, counted.
            m_stream.put(QByteArrayView("\0\0\0\0", 4));
            m_stream.skip(m_size);
        } else {
            m_stream.record(m_id, m_body);
        }
    }

    void newRecord()
    {
        writeRecord();
        m_recordStart = m_stream.position();
        m_id = RecContinue;
        m_body.clear();
        m_body.reserve(MaxRecordData);
        m_size = 0;
    }

    XlsStream& m_stream;
    qint64 m_recordStart;
    quint16 m_id = RecSst;
    QByteArray m_body;
    qsizetype m_size = 0;
    quint32 m_bucketSize = 8;
    quint32 m_added = 0;
    Bytes m_index;
    XlsUtf16Text m_text;
};

void writeBof(XlsStream& stream, quint16 type)
{
    Bytes b;
    b.u16(0x0600).u16(type).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06);
    stream.record(RecBof, b.data);
}

void writeFormats(XlsStream& stream)
{
    // Four fonts (index 4 does not exist in BIFF, so four records make fonts 0 to 3).
    for (int i = 0; i < 4; ++i) {
        Bytes font;
        font.u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0);
        appendShortText(font, "Arial");
        stream.record(RecFont, font.data);
    }
    // 15 style formats and the cell format every cell uses.
    for (int i = 0; i <= int(CellXf); ++i) {
        Bytes xf;
        const bool style = i < int(CellXf);
        xf.u16(0).u16(0).u16(style ? 0xFFF5 : 0x0001).u8(0x20).u8(0).u8(0).u8(style && i > 0 ? 0xF4 : 0);
        xf.u32(0).u32(0).u16(0x20C0);
        stream.record(RecXf, xf.data);
    }
    Bytes normal;
    normal.u16(0x8000).u8(0).u8(0xFF);
    stream.record(RecStyle, normal.data);
}

QByteArray sheetName(int sheet)
{
    return sheet == 0 ? QByteArray("Results") : "Results " + QByteArray::number(sheet + 1);
}

class Workbook
{
public:
    Workbook(const TableSource& table, XlsStream& stream) : m_table(table), m_stream(stream) {}

    int sheetCount() const
    {
        return int(std::max<qint64>(1, (m_table.rowCount() + XlsWriter::RowsPerSheet - 1) /
                                           XlsWriter::RowsPerSheet));
    }

    // One run through the table; layout gives the offsets learnt by the measuring run and
    // receives the ones this run found.
    void write(const Layout& given, Layout* found)
    {
        writeGlobals(given, found);
        for (int sheet = 0; sheet < sheetCount(); ++sheet) {
            found->sheetOffsets.push_back(quint32(m_stream.position()));
            writeSheet(sheet, found);
        }
    }

private:
    void writeGlobals(const Layout& given, Layout* found)
    {
        writeBof(m_stream, 0x0005);
        m_stream.record(RecCodepage, Bytes().u16(1200).data);
        Bytes window;
        window.u16(0).u16(0).u16(0x3000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258);
        m_stream.record(RecWindow1, window.data);
        writeFormats(m_stream);
        for (int sheet = 0; sheet < sheetCount(); ++sheet) {
            Bytes bound;
            const quint32 offset =
                size_t(sheet) < given.sheetOffsets.size() ? given.sheetOffsets[size_t(sheet)] : 0;
            bound.u32(offset).u8(0).u8(0);
            appendShortText(bound, sheetName(sheet).constData());
            m_stream.record(RecBoundSheet, bound.data);
        }
        writeStringTable(given, found);
        m_stream.record(RecEof, {});
    }

    // Every new text of the table, in the order the sheets meet them.
    void writeStringTable(const Layout& given, Layout* found)
    {
        SstWriter sst(m_stream, given);
        StringIndexer indexer;
        m_cellBytes.assign(size_t(sheetCount()), 0);
        QByteArray scratch;
        const int columns = m_table.columnCount();
        for (qint64 row = 0; row < m_table.rowCount(); ++row) {
            for (int column = 0; column < columns; ++column) {
                const QByteArrayView text = m_table.cell(row, column, scratch);
                const CellKind kind = classify(m_table, column, text).kind;
                // The cells' records, counted here so the measuring run need not read the
                // table a second time for the sheets.
                m_cellBytes[size_t(row / XlsWriter::RowsPerSheet)] += kind == CellKind::Number ? 18
                                                                      : kind == CellKind::Text ? 14
                                                                                               : 0;
                if (kind != CellKind::Text)
                    continue;
                ++found->stringReferences;
                bool isNew = false;
                indexer.index(text, &isNew);
                if (isNew)
                    sst.add(text);
            }
        }
        found->uniqueStrings = indexer.count();
        sst.finish();
    }

    void writeSheet(int sheet, Layout*)
    {
        const qint64 first = sheet * XlsWriter::RowsPerSheet;
        const qint64 end = std::min(m_table.rowCount(), first + XlsWriter::RowsPerSheet);
        const int columns = m_table.columnCount();
        writeBof(m_stream, 0x0010);
        Bytes dimensions;
        dimensions.u32(0).u32(quint32(end - first)).u16(0).u16(quint16(columns)).u16(0);
        m_stream.record(RecDimensions, dimensions.data);
        Bytes window;
        // Grid lines, headers, zeros, outline symbols, default grid colour; the first sheet is the
        // selected, active one.
        window.u16(sheet == 0 ? 0x06B6 : 0x00B6).u16(0).u16(0).u16(64).u16(0).u16(0).u16(0).u32(0);
        m_stream.record(RecWindow2, window.data);

        if (m_stream.counting()) {
            m_stream.skip(m_cellBytes[size_t(sheet)]);
            m_stream.record(RecEof, {});
            return;
        }
        QByteArray scratch;
        char cell[14];
        for (qint64 row = first; row < end; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QByteArrayView text = m_table.cell(row, column, scratch);
                const CellValue value = classify(m_table, column, text);
                if (value.kind == CellKind::Empty)
                    continue;
                qToLittleEndian(quint16(row - first), cell);
                qToLittleEndian(quint16(column), cell + 2);
                qToLittleEndian(CellXf, cell + 4);
                if (value.kind == CellKind::Number) {
                    qToLittleEndian(value.number, cell + 6);
                    m_stream.record(RecNumber, QByteArrayView(cell, 14));
                } else {
                    bool isNew = false;
                    qToLittleEndian(m_strings.index(text, &isNew), cell + 6);
                    m_stream.record(RecLabelSst, QByteArrayView(cell, 10));
                }
            }
        }
        m_stream.record(RecEof, {});
    }

    const TableSource& m_table;
    XlsStream& m_stream;
    StringIndexer m_strings;
    std::vector<qint64> m_cellBytes;
};

QString gsfMessage(GsfOutput* output, const char* fallback)
{
    const GError* error = output ? gsf_output_error(output) : nullptr;
    return QString::fromUtf8(error && error->message ? error->message : fallback);
}

} // namespace

bool XlsWriter::write(const TableSource& table, QFileDevice& file)
{
    if (!file.flush())
        return fail(file.errorString());
    // A measuring run first: the string table and the sheets' offsets come before the cells in
    // the stream, so the writing run must know them beforehand.
    Layout measured;
    {
        XlsStream measurer(nullptr);
        Workbook(table, measurer).write(Layout(), &measured);
        if (measurer.position() > qint64(0xFFFFFFFFu))
            return fail(QStringLiteral("The results are too large for an Excel 97-2003 workbook"));
    }

    gsf_init();
    const int fd = ::dup(file.handle());
    FILE* stdioFile = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!stdioFile) {
        const int saved = errno;
        if (fd >= 0)
            ::close(fd);
        return fail(QString::fromLocal8Bit(std::strerror(saved)));
    }
    GsfOutput* sink = gsf_output_stdio_new_FILE(file.fileName().toUtf8().constData(), stdioFile, FALSE);
    GsfOutfile* container = sink ? gsf_outfile_msole_new(sink) : nullptr;
    GsfOutput* workbook = container ? gsf_outfile_new_child(container, "Workbook", FALSE) : nullptr;
    bool ok = workbook != nullptr;
    QString message = QStringLiteral("The workbook could not be created");
    if (ok) {
        XlsStream stream(workbook);
        Layout written;
        Workbook(table, stream).write(measured, &written);
        Q_ASSERT(written.sheetOffsets == measured.sheetOffsets);
        ok = stream.flush();
        if (!ok)
            message = gsfMessage(workbook, "The workbook could not be written");
    }
    // Closing writes the container's directory; each close can fail on a full disk.
    if (workbook) {
        if (!gsf_output_close(workbook) && ok) {
            ok = false;
            message = gsfMessage(workbook, "The workbook could not be written");
        }
        g_object_unref(workbook);
    }
    if (container) {
        if (!gsf_output_close(GSF_OUTPUT(container)) && ok) {
            ok = false;
            message = gsfMessage(GSF_OUTPUT(container), "The workbook could not be written");
        }
        g_object_unref(container);
    }
    if (sink) {
        if (!gsf_output_is_closed(sink) && !gsf_output_close(sink) && ok) {
            ok = false;
            message = gsfMessage(sink, "The workbook could not be written");
        }
        g_object_unref(sink);
    } else {
        std::fclose(stdioFile);
    }
    return ok ? true : fail(message);
}
