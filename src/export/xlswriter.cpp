#include "xlswriter.h"

#include "recordtext.h"
#include "tablesource.h"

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
constexpr qint64 MaxExactInteger = 999999999999999; // 15 digits: a double holds it exactly
constexpr qsizetype MaxInternedLength = 64;
constexpr qsizetype MaxInterned = 65536;

class Bytes
{
public:
    Bytes& u8(quint8 v)
    {
        data.append(char(v));
        return *this;
    }
    Bytes& u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
        return *this;
    }
    Bytes& u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
        return *this;
    }
    Bytes& f64(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        data.append(b, 8);
        return *this;
    }
    // A short text as BIFF8 writes names: 8-bit length, flags, Latin-1 characters.
    Bytes& shortText(const char* latin1)
    {
        const auto n = quint8(std::strlen(latin1));
        u8(n).u8(0);
        data.append(latin1, n);
        return *this;
    }
    QByteArray data;
};

// Where the stream goes. With no output it only counts, which is how the first run learns the
// offsets the second one writes.
class Stream
{
public:
    explicit Stream(GsfOutput* output) : m_output(output) {}

    qint64 position() const { return m_position; }
    void record(quint16 id, QByteArrayView body)
    {
        char header[4];
        qToLittleEndian(id, header);
        qToLittleEndian(quint16(body.size()), header + 2);
        put(QByteArrayView(header, 4));
        put(body);
    }
    void put(QByteArrayView bytes)
    {
        m_position += bytes.size();
        if (!m_output)
            return;
        m_buffer.append(bytes);
        if (m_buffer.size() >= (1 << 20))
            flush();
    }
    bool flush()
    {
        if (m_output && !m_buffer.isEmpty() && m_ok)
            m_ok = gsf_output_write(m_output, size_t(m_buffer.size()),
                                    reinterpret_cast<const guint8*>(m_buffer.constData()));
        m_buffer.clear();
        return m_ok;
    }
    bool ok() const { return m_ok; }

private:
    GsfOutput* m_output;
    qint64 m_position = 0;
    QByteArray m_buffer;
    bool m_ok = true;
};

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
    if (table.isNumberColumn(column) && text.size() <= 15) {
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        // Only plain digits: "+5", " 5" and "05" stay text, so the cell reads back as shown.
        if (ok && value >= 0 && value <= MaxExactInteger && QByteArray::number(value) == text)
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
            const QByteArray key = text.toByteArray();
            const auto found = m_interned.constFind(key);
            if (found != m_interned.cend()) {
                *isNew = false;
                return *found;
            }
            if (m_interned.size() < MaxInterned)
                m_interned.insert(key, m_next);
        }
        return m_next++;
    }
    quint32 count() const { return m_next; }

private:
    QHash<QByteArray, quint32> m_interned;
    quint32 m_next = 0;
};

// Writes the shared-string table, splitting it into CONTINUE records where a record is full.
class SstWriter
{
public:
    SstWriter(Stream& stream, const Layout& layout) : m_stream(stream), m_recordStart(stream.position())
    {
        // Excel's index into the table: the place of every bucketSize-th string, at most 128.
        m_bucketSize = std::max<quint32>(8, (layout.uniqueStrings + 127) / 128);
        Bytes head;
        head.u32(layout.stringReferences).u32(layout.uniqueStrings);
        m_body = head.data;
        m_body.reserve(MaxRecordData);
    }

    void add(const QString& text)
    {
        const qsizetype length = std::min<qsizetype>(text.size(), XlsWriter::MaxCellCharacters);
        bool latin1 = true;
        for (qsizetype i = 0; i < length && latin1; ++i)
            latin1 = text[i].unicode() < 0x100;
        const int unit = latin1 ? 1 : 2;
        // The length and flags may not be split from the first character.
        if (m_body.size() + 3 + unit > MaxRecordData)
            newRecord();
        if (m_added++ % m_bucketSize == 0) {
            m_index.u32(quint32(m_recordStart + 4 + m_body.size())).u16(quint16(4 + m_body.size())).u16(0);
        }
        Bytes head;
        head.u16(quint16(length)).u8(latin1 ? 0 : 1);
        m_body.append(head.data);
        qsizetype done = 0;
        while (done < length) {
            qsizetype room = (MaxRecordData - m_body.size()) / unit;
            if (room == 0) {
                newRecord();
                // A continued string starts its CONTINUE record with its flags again.
                m_body.append(char(latin1 ? 0 : 1));
                room = (MaxRecordData - m_body.size()) / unit;
            }
            const qsizetype n = std::min(room, length - done);
            for (qsizetype i = done; i < done + n; ++i) {
                const char16_t c = text[i].unicode();
                m_body.append(char(c & 0xFF));
                if (!latin1)
                    m_body.append(char(c >> 8));
            }
            done += n;
        }
    }

    // Writes the last record and the index that follows the table.
    void finish()
    {
        m_stream.record(m_id, m_body);
        Bytes index;
        index.u16(quint16(m_bucketSize));
        index.data.append(m_index.data);
        m_stream.record(RecExtSst, index.data);
    }

private:
    void newRecord()
    {
        m_stream.record(m_id, m_body);
        m_recordStart = m_stream.position();
        m_id = RecContinue;
        m_body.clear();
    }

    Stream& m_stream;
    qint64 m_recordStart;
    quint16 m_id = RecSst;
    QByteArray m_body;
    quint32 m_bucketSize = 8;
    quint32 m_added = 0;
    Bytes m_index;
};

void writeBof(Stream& stream, quint16 type)
{
    Bytes b;
    b.u16(0x0600).u16(type).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x06);
    stream.record(RecBof, b.data);
}

void writeFormats(Stream& stream)
{
    // Four fonts (index 4 does not exist in BIFF, so four records make fonts 0 to 3).
    for (int i = 0; i < 4; ++i) {
        Bytes font;
        font.u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).shortText("Arial");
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
    Workbook(const TableSource& table, Stream& stream) : m_table(table), m_stream(stream) {}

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
        found->uniqueStrings = m_strings.count();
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
            bound.u32(offset).u8(0).u8(0).shortText(sheetName(sheet).constData());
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
        QByteArray scratch;
        const int columns = m_table.columnCount();
        for (qint64 row = 0; row < m_table.rowCount(); ++row) {
            for (int column = 0; column < columns; ++column) {
                const QByteArrayView text = m_table.cell(row, column, scratch);
                if (classify(m_table, column, text).kind != CellKind::Text)
                    continue;
                ++found->stringReferences;
                bool isNew = false;
                indexer.index(text, &isNew);
                if (isNew)
                    sst.add(RecordText::decode(text));
            }
        }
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

        QByteArray scratch;
        Bytes cell;
        for (qint64 row = first; row < end; ++row) {
            for (int column = 0; column < columns; ++column) {
                const QByteArrayView text = m_table.cell(row, column, scratch);
                const CellValue value = classify(m_table, column, text);
                if (value.kind == CellKind::Empty)
                    continue;
                cell.data.clear();
                cell.u16(quint16(row - first)).u16(quint16(column)).u16(CellXf);
                if (value.kind == CellKind::Number) {
                    cell.f64(value.number);
                    m_stream.record(RecNumber, cell.data);
                } else {
                    bool isNew = false;
                    cell.u32(m_strings.index(text, &isNew));
                    m_stream.record(RecLabelSst, cell.data);
                }
            }
        }
        m_stream.record(RecEof, {});
    }

    const TableSource& m_table;
    Stream& m_stream;
    StringIndexer m_strings;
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
    // Measure twice: the first run counts the strings, whose number sets the size of the
    // string table's index and so the sheets' offsets, which the second run learns.
    Layout counted;
    Layout measured;
    {
        Stream counter(nullptr);
        Workbook(table, counter).write(Layout(), &counted);
        counted.sheetOffsets.clear();
        Stream measurer(nullptr);
        Workbook(table, measurer).write(counted, &measured);
        if (measurer.position() > qint64(0xFFFFFFFFu))
            return fail(QStringLiteral("The results are too large for an Excel 97-2003 workbook"));
        measured.stringReferences = counted.stringReferences;
        measured.uniqueStrings = counted.uniqueStrings;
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
        Stream stream(workbook);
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
