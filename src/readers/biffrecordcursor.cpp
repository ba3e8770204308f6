/*
 * Reads the little-endian fields and strings of one BIFF record and its CONTINUE records as if
 * they were one buffer. reset() starts a record and addContinue() adds each following piece as a
 * segment. Reads go through take(), which runs on across segments, or through characters(), which
 * also consumes the flags byte that opens each continued piece of a string. A failed read sets a
 * flag that makes every later read fail, so callers can chain reads and test once.
 */
#include "biffrecordcursor.h"

#include <algorithm>
#include <cstring>

namespace {

// The flags byte of a BIFF8 string.
constexpr quint8 HighByte = 0x01;
// string() reads RichText's two-byte run count before ExtendedData's four-byte size, and both
// before the characters.
constexpr quint8 ExtendedData = 0x04;
constexpr quint8 RichText = 0x08;

} // namespace

// m_starts goes back to a single zero so remaining() counts from this record's first byte; the
// failed flag is cleared only here.
void BiffRecordCursor::reset(QByteArrayView data)
{
    m_segments.clear();
    m_segments.push_back(data);
    m_starts.assign(1, 0);
    m_total = data.size();
    m_segment = 0;
    m_offset = 0;
    m_failed = false;
}

// The running total is stored before adding, so a 10-byte record and a 6-byte CONTINUE give starts
// 0 and 10, and at offset 2 in the second remaining() is 16 - 12 = 4.
void BiffRecordCursor::addContinue(QByteArrayView data)
{
    m_starts.push_back(m_total);
    m_segments.push_back(data);
    m_total += data.size();
}

// Passes over used-up segments, empty ones included; at the last one's end it stays put and
// returns false.
bool BiffRecordCursor::advance()
{
    while (m_segment < m_segments.size() && m_offset >= m_segments[m_segment].size()) {
        if (m_segment + 1 >= m_segments.size())
            return false;
        ++m_segment;
        m_offset = 0;
    }
    return m_segment < m_segments.size();
}

// A null out only moves the cursor, which is how skip() passes bytes over.
bool BiffRecordCursor::take(char* out, qint64 count)
{
    // A field may straddle two records: its bytes simply go on in the next one.
    while (count > 0) {
        if (m_failed || !advance())
            return fail();
        const QByteArrayView segment = m_segments[m_segment];
        const qint64 now = std::min<qint64>(count, segment.size() - m_offset);
        if (out) {
            std::memcpy(out, segment.data() + m_offset, size_t(now));
            out += now;
        }
        m_offset += now;
        count -= now;
    }
    return !m_failed;
}

bool BiffRecordCursor::u8(quint8& value)
{
    char byte = 0;
    if (!take(&byte, 1))
        return false;
    value = quint8(byte);
    return true;
}

bool BiffRecordCursor::u16(quint16& value)
{
    unsigned char bytes[2] = {};
    if (!take(reinterpret_cast<char*>(bytes), 2))
        return false;
    value = quint16(bytes[0] | (bytes[1] << 8));
    return true;
}

bool BiffRecordCursor::u32(quint32& value)
{
    unsigned char bytes[4] = {};
    if (!take(reinterpret_cast<char*>(bytes), 4))
        return false;
    value = quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
    return true;
}

bool BiffRecordCursor::f64(double& value)
{
    unsigned char bytes[8] = {};
    if (!take(reinterpret_cast<char*>(bytes), 8))
        return false;
    quint64 bits = 0;
    // Starting at byte 7 makes byte 0 the lowest; memcpy then reads the 64 bits as a double.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[i];
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool BiffRecordCursor::skip(qint64 count)
{
    // A negative count would pass take()'s loop as zero, so it fails here instead.
    if (count < 0)
        return fail();
    return take(nullptr, count);
}

bool BiffRecordCursor::string(bool wideCount, bool richAllowed, QByteArray& utf8)
{
    quint16 count = 0;
    quint8 flags = 0;
    if (wideCount) {
        if (!u16(count))
            return false;
    } else {
        quint8 shortCount = 0;
        if (!u8(shortCount))
            return false;
        count = shortCount;
    }
    // Code-page strings have no flags byte and, unlike characters(), none at a CONTINUE either.
    if (m_byteText)
        return byteCharacters(count, utf8);
    if (!u8(flags))
        return false;
    quint16 runs = 0;
    quint32 extended = 0;
    // Where rich text is not allowed, these flag bits are not acted on and nothing is read for
    // them.
    if (richAllowed && (flags & RichText) && !u16(runs))
        return false;
    if (richAllowed && (flags & ExtendedData) && !u32(extended))
        return false;
    if (!characters(count, flags & HighByte, utf8))
        return false;
    // The formatting runs and the phonetic data are not shown.
    return skip(qint64(runs) * 4) && skip(qint64(extended));
}

bool BiffRecordCursor::byteCharacters(quint32 count, QByteArray& utf8)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (!take(bytes.data(), count))
        return false;
    // Each string on its own: a multibyte code page's state never runs on into the next one.
    m_byteText->resetState();
    const QString text = m_byteText->decode(bytes);
    utf8.append(text.toUtf8());
    return true;
}

bool BiffRecordCursor::characters(quint32 count, bool wide, QByteArray& utf8)
{
    m_units.resize(0);
    while (count > 0) {
        if (m_failed || m_segment >= m_segments.size())
            return fail();
        if (m_offset >= m_segments[m_segment].size()) {
            // The characters go on in the next CONTINUE, which says afresh how wide they are.
            if (m_segment + 1 >= m_segments.size())
                return fail();
            ++m_segment;
            m_offset = 0;
            quint8 flags = 0;
            if (!u8(flags))
                return false;
            wide = flags & HighByte;
            continue;
        }
        const QByteArrayView segment = m_segments[m_segment];
        const char* data = segment.data() + m_offset;
        // available counts whole characters: two-byte characters with 6 bytes left give 3, so a
        // 5-character string takes 3 here and 2 after the next CONTINUE's flags byte.
        const qint64 available = (segment.size() - m_offset) / (wide ? 2 : 1);
        if (available == 0)
            return fail(); // half a character at a record's end
        const qint64 now = std::min<qint64>(count, available);
        const qsizetype start = m_units.size();
        if (wide) {
            m_units.resize(start + now);
            char16_t* units = reinterpret_cast<char16_t*>(m_units.data()) + start;
            for (qint64 i = 0; i < now; ++i)
                units[i] = char16_t(quint8(data[2 * i]) | quint8(data[2 * i + 1]) << 8);
        } else {
            m_units.append(QLatin1StringView(data, now));
        }
        m_offset += now * (wide ? 2 : 1);
        count -= quint32(now);
    }
    // Converting once, after every piece, joins a surrogate pair split across two records.
    utf8.append(m_units.toUtf8());
    return true;
}
