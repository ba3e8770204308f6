/*
 * Reads a workbook's first substream, from its BOF to its EOF, collecting the sheets, the date
 * system, the number formats and the shared strings. It stops with Protected at a FILEPASS record,
 * or Damaged with a reason at the first record it cannot read. read() must come first: it resolves
 * the XF formats on reaching EOF, and the accessors hold only what it has read. For BIFF5 it also
 * creates the code-page decoder that byteText() hands to cursors.
 */
#include "biffworkbookglobals.h"

#include "biffrecordcursor.h"
#include "biffrecordreader.h"

namespace {

constexpr quint16 Biff5 = 0x0500;
constexpr quint16 Biff8 = 0x0600;
constexpr quint16 GlobalsSubstream = 0x0005;
constexpr quint8 WorksheetOrDialog = 0x00;

} // namespace

BiffWorkbookGlobals::Outcome BiffWorkbookGlobals::damaged(const QString& reason)
{
    m_reason = reason;
    return Outcome::Damaged;
}

BiffWorkbookGlobals::Outcome BiffWorkbookGlobals::read(BiffRecordReader& records)
{
    // The first record must be a BOF at offset 0, holding the version and then the substream kind.
    if (!records.seek(0) || !records.next() || records.type() != BiffRecordReader::Bof)
        return damaged(QStringLiteral("its workbook stream does not begin as a workbook does"));
    BiffRecordCursor cursor;
    cursor.reset(records.data());
    quint16 version = 0;
    quint16 kind = 0;
    if (!cursor.u16(version) || !cursor.u16(kind))
        return damaged(QStringLiteral("its first record is cut short"));
    if (version != Biff8 && version != Biff5)
        return damaged(QStringLiteral("its records are of an Excel version that is not known"));
    // Only a stream with a decoder honours a later CODEPAGE record, so BIFF8 strings keep their
    // Unicode form.
    if (version == Biff5)
        setCodePage(1252); // until its CODEPAGE record says otherwise
    if (kind != GlobalsSubstream)
        return damaged(QStringLiteral("its workbook stream does not begin with the workbook's settings"));
    while (records.next()) {
        switch (records.type()) {
        case BiffRecordReader::Eof:
            // Formats are resolved only once all FORMAT and XF records of the globals are in.
            resolveFormats();
            return Outcome::Read;
        case BiffRecordReader::Filepass:
            return Outcome::Protected;
        case BiffRecordReader::Codepage: {
            cursor.reset(records.data());
            quint16 codePage = 0;
            if (m_byteText && cursor.u16(codePage))
                setCodePage(codePage);
            break;
        }
        case BiffRecordReader::Datemode: {
            cursor.reset(records.data());
            quint16 mode = 0;
            // Any value but 1, or a record too short to hold one, keeps the 1900 date system.
            m_date1904 = cursor.u16(mode) && mode == 1;
            break;
        }
        case BiffRecordReader::Boundsheet:
            if (!readBoundsheet(records))
                return damaged(QStringLiteral("a sheet's name is cut short"));
            break;
        case BiffRecordReader::Format:
            if (!readFormat(records))
                return damaged(QStringLiteral("a number format is cut short"));
            break;
        case BiffRecordReader::Xf: {
            cursor.reset(records.data());
            quint16 font = 0;
            quint16 format = 0;
            // The font index is read only to reach the format id; XF records' order gives their
            // indexes, so each pushes exactly one id.
            if (!cursor.u16(font) || !cursor.u16(format))
                return damaged(QStringLiteral("a cell format is cut short"));
            m_xfFormatIds.push_back(format);
            break;
        }
        case BiffRecordReader::Sst:
            // The shared strings run on through CONTINUE records; the walk resumes after the last
            // of them.
            records.gather(cursor);
            if (!m_strings.read(cursor))
                return damaged(QStringLiteral("its shared strings are cut short"));
            break;
        default:
            break;
        }
    }
    return damaged(records.truncated() ? QStringLiteral("its last record is cut short")
                                       : QStringLiteral("its settings have no end"));
}

bool BiffWorkbookGlobals::readBoundsheet(BiffRecordReader& records)
{
    BiffRecordCursor cursor;
    cursor.setByteText(byteText());
    // The record is read without its CONTINUE records, so the name, of one-byte count, must fit in
    // it.
    cursor.reset(records.data());
    quint32 offset = 0;
    quint8 visibility = 0;
    quint8 type = 0;
    Sheet sheet;
    QByteArray name;
    if (!cursor.u32(offset) || !cursor.u8(visibility) || !cursor.u8(type) ||
        !cursor.string(false, false, name))
        return false;
    // Charts, macro sheets and modules hold no cells to search.
    if (type == WorksheetOrDialog)
        m_sheets.push_back({QString::fromUtf8(name), qint64(offset)});
    return true;
}

bool BiffWorkbookGlobals::readFormat(BiffRecordReader& records)
{
    BiffRecordCursor cursor;
    cursor.setByteText(byteText());
    records.gather(cursor);
    quint16 id = 0;
    QByteArray code;
    // A BIFF5 format code has a one-byte length.
    if (!cursor.u16(id) || !cursor.string(!byteText(), false, code))
        return false;
    // A later FORMAT record with the same id replaces the earlier code.
    m_formatCodes[id] = QString::fromUtf8(code);
    return true;
}

void BiffWorkbookGlobals::resolveFormats()
{
    // Many XF records share a format: each distinct one is parsed once.
    std::map<quint16, quint32> slots;
    m_xfFormats.reserve(m_xfFormatIds.size());
    for (const quint16 id : m_xfFormatIds) {
        auto slot = slots.find(id);
        if (slot == slots.end()) {
            const auto code = m_formatCodes.find(id);
            m_formats.push_back(code != m_formatCodes.end() ? SheetNumberFormat::parse(code->second)
                                                            : SheetNumberFormat::builtin(id));
            slot = slots.emplace(id, quint32(m_formats.size() - 1)).first;
        }
        m_xfFormats.push_back(slot->second);
    }
    m_xfFormatIds.clear();
    m_xfFormatIds.shrink_to_fit();
}

const SheetNumberFormat& BiffWorkbookGlobals::numberFormat(quint16 xf) const
{
    // An XF index past the last XF record falls back to General.
    return xf < m_xfFormats.size() ? m_formats[m_xfFormats[xf]] : m_general;
}

void BiffWorkbookGlobals::setCodePage(quint16 codePage)
{
    // The Windows code pages by their names; 10000 and 32768 are the Macintosh's Roman, 32769 the
    // Windows Western page; others, such as the DOS pages, by their number.
    QByteArray name;
    // Example: 1251 gives "windows-1251" and 437 gives "cp437"; whether QStringDecoder knows the
    // name depends on the system's converters.
    if (codePage >= 1250 && codePage <= 1258)
        name = "windows-" + QByteArray::number(codePage);
    else if (codePage == 10000 || codePage == 32768)
        name = "macintosh";
    else if (codePage == 32769 || codePage == 1200)
        name = "windows-1252";
    else
        name = "cp" + QByteArray::number(codePage);
    auto decoder = std::make_unique<QStringDecoder>(name.constData());
    // A page this system cannot decode is read as Western, which it most often is.
    if (!decoder->isValid())
        decoder = std::make_unique<QStringDecoder>("windows-1252");
    // Latin-1 is built into Qt, so this last fallback always yields a valid decoder.
    if (!decoder->isValid())
        decoder = std::make_unique<QStringDecoder>(QStringConverter::Latin1);
    m_byteText = std::move(decoder);
}
