/*
 * Reads one worksheet substream, from the BOF the workbook's sheet entry points to up to its own
 * EOF, and writes its cells as rows of text to the catalog sink. read() collects each cell record
 * into a compact list: numbers as values, text as ranges of one shared buffer, shared strings as
 * indexes into the globals. write() then orders the cells, turns each into text with the globals'
 * number formats, and emits the rows with empty rows in the gaps. A FORMULA with a text result
 * waits for the STRING record that carries its text.
 */
#include "biffworksheet.h"

#include "biffrecordcursor.h"
#include "biffrecordreader.h"
#include "biffworkbookglobals.h"
#include "catalogreader.h"
#include "sheetrow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A FORMULA record's cached result, when it is no number: the two last of its eight bytes are
// 0xFFFF and the first says which kind.
enum FormulaResult : quint8
{
    TextResult = 0,
    BooleanResult = 1,
    ErrorResult = 2,
    EmptyResult = 3,
};

constexpr quint16 WorksheetSubstream = 0x0010;
// The sink's progress() is asked this often and may stop the reading.
constexpr qint64 ProgressEvery = 1 << 16; // records

// A number of an RK record: 30 bits of an integer or of a double's high half, perhaps times 100.
double rkValue(quint32 rk)
{
    double value = 0;
    // Bit 1 set: the top 30 bits are a signed integer, the qint32 shift keeping the sign, so 0x192
    // gives 100; clear: they are a double's high 30 bits. Bit 0 set then divides by 100, so 0x193
    // gives 1.
    if (rk & 2) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return rk & 1 ? value / 100 : value;
}

QByteArrayView errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    case 0x2B:
        return "#GETTING_DATA";
    default:
        return QByteArrayView();
    }
}

} // namespace

BiffWorksheet::BiffWorksheet(const BiffWorkbookGlobals& globals, CatalogTextSink& sink)
    : m_globals(globals), m_sink(sink)
{
    // reset() keeps the decoder, so every text record of a BIFF5 sheet uses the workbook's code
    // page.
    m_cursor.setByteText(globals.byteText());
}

BiffWorksheet::Outcome BiffWorksheet::damaged(const QString& reason)
{
    m_reason = reason;
    return Outcome::Damaged;
}

BiffWorksheet::Outcome BiffWorksheet::read(BiffRecordReader& records, qint64 offset, qint64 end)
{
    quint16 version = 0;
    quint16 kind = 0;
    const bool found = records.seek(offset) && records.next() && records.type() == BiffRecordReader::Bof;
    // With no BOF at the offset the cursor gets an empty view, so reading the version fails and
    // the sheet is reported misplaced.
    m_cursor.reset(found ? records.data() : QByteArrayView());
    if (!m_cursor.u16(version) || !m_cursor.u16(kind) || kind != WorksheetSubstream)
        return damaged(QStringLiteral("a sheet's records are not where the workbook says"));
    // A chart drawn on the sheet is a substream of its own inside the sheet's, BOF to EOF.
    qint64 nested = 0;
    // A cell takes at least 14 bytes of records (MULRK's packed ones aside): room for that many,
    // bounded by the sheet's own size, spares the copies of a growing list.
    m_cells.reserve(size_t(std::min<qint64>(end - offset, records.size() - offset) / 14));
    qint64 count = 0;
    while (records.next()) {
        // end is where the next sheet starts; reaching it before this sheet's EOF means that EOF
        // is missing.
        if (records.offset() >= end)
            return damaged(QStringLiteral("a sheet's records run into the next sheet's"));
        if (++count % ProgressEvery == 0 && !m_sink.progress(records.offset(), records.size()))
            return Outcome::Stopped;
        // An inner BOF must meet its EOF before the sheet's own EOF ends the loop; records in
        // between belong to the chart and are passed over.
        if (records.type() == BiffRecordReader::Bof) {
            ++nested;
        } else if (records.type() == BiffRecordReader::Eof) {
            if (nested-- == 0)
                return write();
        } else if (nested == 0 && !readCell(records)) {
            // readCell() sets a reason only for a record that is whole but refers to nothing;
            // otherwise the record was short.
            return damaged(m_reason.isEmpty() ? QStringLiteral("a cell's record is cut short") : m_reason);
        }
    }
    return damaged(records.truncated() ? QStringLiteral("its last record is cut short")
                                       : QStringLiteral("a sheet's records have no end"));
}

bool BiffWorksheet::readCell(BiffRecordReader& records)
{
    const quint16 type = records.type();
    if (type == BiffRecordReader::Formula)
        return readFormula(records);
    if (type == BiffRecordReader::String) {
        if (!m_stringPending)
            return true;
        m_stringPending = false;
        return readText(records, m_pendingCell.row, m_pendingCell.column, m_pendingCell.xf, 0);
    }
    m_cursor.reset(records.data());
    Cell cell;
    switch (type) {
    case BiffRecordReader::Number:
        if (!m_cursor.u16(cell.row) || !m_cursor.u16(cell.column) || !m_cursor.u16(cell.xf) ||
            !m_cursor.f64(cell.number))
            return false;
        add(cell);
        return true;
    case BiffRecordReader::Rk: {
        quint32 rk = 0;
        if (!m_cursor.u16(cell.row) || !m_cursor.u16(cell.column) || !m_cursor.u16(cell.xf) ||
            !m_cursor.u32(rk))
            return false;
        cell.number = rkValue(rk);
        add(cell);
        return true;
    }
    case BiffRecordReader::Mulrk: {
        // Row, first column, then an XF and an RK per cell, then the last column.
        if (!m_cursor.u16(cell.row) || !m_cursor.u16(cell.column) || records.data().size() < 6 + 6)
            return false;
        const qint64 cells = (records.data().size() - 6) / 6;
        for (qint64 i = 0; i < cells; ++i, ++cell.column) {
            quint32 rk = 0;
            if (!m_cursor.u16(cell.xf) || !m_cursor.u32(rk))
                return false;
            cell.number = rkValue(rk);
            add(cell);
            if (cell.column == 0xFFFF)
                break;
        }
        return true;
    }
    case BiffRecordReader::Labelsst:
        cell.kind = Kind::SharedString;
        if (!m_cursor.u16(cell.row) || !m_cursor.u16(cell.column) || !m_cursor.u16(cell.xf) ||
            !m_cursor.u32(cell.index))
            return false;
        // Checking the index while reading lets textOf() look it up unchecked.
        if (cell.index >= m_globals.sharedStrings().size()) {
            m_reason = QStringLiteral("a cell refers to a shared string the workbook does not have");
            return false;
        }
        add(cell);
        return true;
    case BiffRecordReader::Label:
    case BiffRecordReader::Rstring:
        if (!m_cursor.u16(cell.row) || !m_cursor.u16(cell.column) || !m_cursor.u16(cell.xf))
            return false;
        // gather() restarts the cursor at the record's first byte, so the six bytes of row, column
        // and XF are skipped again.
        return readText(records, cell.row, cell.column, cell.xf, 6);
    case BiffRecordReader::Boolerr: {
        quint8 value = 0;
        quint8 isError = 0;
        if (!m_cursor.u16(cell.row) || !m_cursor.u16(cell.column) || !m_cursor.u16(cell.xf) ||
            !m_cursor.u8(value) || !m_cursor.u8(isError))
            return false;
        cell.kind = isError ? Kind::Error : Kind::Boolean;
        cell.code = value;
        add(cell);
        return true;
    }
    default:
        // BLANK and MULBLANK cells show nothing; DIMENSIONS is not needed to place the cells.
        return true;
    }
}

bool BiffWorksheet::readFormula(BiffRecordReader& records)
{
    m_cursor.reset(records.data());
    Cell cell;
    unsigned char result[8] = {};
    if (!m_cursor.u16(cell.row) || !m_cursor.u16(cell.column) || !m_cursor.u16(cell.xf))
        return false;
    for (unsigned char& byte : result) {
        quint8 value = 0;
        if (!m_cursor.u8(value))
            return false;
        byte = value;
    }
    // A number fills all eight bytes, low byte first as in f64().
    if (result[6] != 0xFF || result[7] != 0xFF) {
        quint64 bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | result[i];
        std::memcpy(&cell.number, &bits, sizeof cell.number);
        add(cell);
        return true;
    }
    switch (result[0]) {
    case TextResult:
        // The text follows in a STRING record, after any shared or array formula's record.
        m_pendingCell = cell;
        m_stringPending = true;
        return true;
    case BooleanResult:
    case ErrorResult:
        cell.kind = result[0] == BooleanResult ? Kind::Boolean : Kind::Error;
        // Byte 2 holds the boolean or the error code, as in BOOLERR.
        cell.code = result[2];
        add(cell);
        return true;
    case EmptyResult:
    default:
        return true;
    }
}

bool BiffWorksheet::readText(BiffRecordReader& records, quint16 row, quint16 column, quint16 xf,
                             qint64 skipBefore)
{
    // The text may run on into CONTINUE records; a STRING record's text starts at its first byte,
    // a LABEL's after skipBefore bytes, both with a two-byte count.
    records.gather(m_cursor);
    if (!m_cursor.skip(skipBefore) || !m_cursor.string(true, false, m_texts))
        return false;
    // Texts lie end to end in m_texts; m_textEnds holds where each ends, and the cell's index is
    // its place there.
    m_textEnds.push_back(m_texts.size());
    Cell cell;
    cell.row = row;
    cell.column = column;
    cell.xf = xf;
    cell.kind = Kind::Text;
    cell.index = quint32(m_textEnds.size() - 1);
    add(cell);
    return true;
}

void BiffWorksheet::add(const Cell& cell)
{
    // Any added cell drops a pending formula text, so a STRING record with a cell record between
    // it and its FORMULA is ignored.
    m_stringPending = false;
    // An equal key also counts as out of order, so write() sorts and duplicates end up side by
    // side.
    if (!m_cells.empty() && cell.key() <= m_cells.back().key())
        m_sorted = false;
    m_cells.push_back(cell);
}

QByteArrayView BiffWorksheet::textOf(const Cell& cell, QByteArray& scratch) const
{
    switch (cell.kind) {
    case Kind::Number:
        // No workbook stores an infinity or a NaN: a record that does shows as the error it would be.
        if (!std::isfinite(cell.number))
            return "#NUM!";
        m_globals.numberFormat(cell.xf).formatTo(cell.number, m_globals.date1904(), scratch);
        return scratch;
    case Kind::SharedString:
        return m_globals.sharedStrings().at(cell.index);
    case Kind::Text: {
        // Example: m_texts "abcde" with ends 2 and 5: index 1 starts at 2 and is 3 bytes long,
        // "cde".
        const qint64 start = cell.index == 0 ? 0 : m_textEnds[cell.index - 1];
        return QByteArrayView(m_texts).sliced(start, m_textEnds[cell.index] - start);
    }
    case Kind::Boolean:
        return cell.code ? QByteArrayView("TRUE") : QByteArrayView("FALSE");
    case Kind::Error:
        return errorText(cell.code);
    }
    return QByteArrayView();
}

BiffWorksheet::Outcome BiffWorksheet::write()
{
    // stable_sort keeps cells of equal key in reading order, so the one read last comes last.
    if (!m_sorted)
        std::stable_sort(m_cells.begin(), m_cells.end(),
                         [](const Cell& a, const Cell& b) { return a.key() < b.key(); });
    SheetRow row;
    QByteArray scratch;
    qint64 written = 0; // rows written so far, empty ones included: a record's number is its row
    qint64 current = -1;
    // Example: with nothing written and the first cells in row 3, three empty rows go out first,
    // then row 3, and written becomes 4.
    const auto flush = [&]() {
        if (row.isEmpty())
            return true;
        if (!SheetRow::writeEmptyRows(m_sink, current - written) || !row.writeTo(m_sink))
            return false;
        written = current + 1;
        return true;
    };
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const Cell& cell = m_cells[i];
        // Of cells with the same key only the last one read is written.
        if (i + 1 < m_cells.size() && m_cells[i + 1].key() == cell.key())
            continue; // written again later
        if (cell.row != current) {
            if (!flush())
                return Outcome::Stopped;
            current = cell.row;
        }
        row.setCell(cell.column, textOf(cell, scratch));
    }
    if (!flush())
        return Outcome::Stopped;
    // The cells and texts are released once written.
    m_cells = {};
    m_texts = QByteArray();
    m_textEnds = {};
    return Outcome::Read;
}
