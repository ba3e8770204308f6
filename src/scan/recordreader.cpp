#include "recordreader.h"

#include "recordtext.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char Cr = '\r';
constexpr char CtrlZ = 26;
// A UTF-8 character cut at the limit has at most this many of its bytes past it.
constexpr qsizetype MostBytesPastTheCut = 3;

const char* find(const char* begin, const char* end, char byte)
{
    return begin < end ? static_cast<const char*>(std::memchr(begin, byte, size_t(end - begin))) : nullptr;
}

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

RecordReader::RecordReader(int delimiter, int maxLineLength)
    : m_delimiter(char(delimiter)), m_delimiterFindable(DelimiterFindable(delimiter)),
      m_dropsCr(delimiter != Cr), m_limit(qMax(maxLineLength, 1) - 1),
      m_capacity(m_limit + MostBytesPastTheCut), m_line(std::make_unique<char[]>(size_t(m_capacity)))
{
}

RecordReader::~RecordReader() = default;

bool RecordReader::DelimiterFindable(int delimiter)
{
    return delimiter >= 0 && delimiter <= 255 && delimiter != CtrlZ;
}

const char* RecordReader::DataEnd(const char* begin, const char* end)
{
    const char* ctrlZ = find(begin, end, CtrlZ);
    return ctrlZ ? ctrlZ : end;
}

qsizetype RecordReader::KeptLength(const char* text, qsizetype available, qsizetype limit)
{
    if (available <= limit)
        return available;
    // The start of the character the byte at the limit belongs to, when it is a continuation byte.
    qsizetype start = limit;
    while (start > 0 && limit - start < MostBytesPastTheCut && isContinuation(text[start]))
        --start;
    if (start == limit || isContinuation(text[start]))
        return limit;
    const int length = RecordText::characterLength(text + start, text + available);
    if (length == 0 || start + length <= limit)
        return limit;
    // A record that is not UTF-8 is Windows-1252, where every byte is a character of its own.
    return RecordText::isUtf8(QByteArrayView(text, start)) ? start : limit;
}

bool RecordReader::holdsRecordBytes(const char* begin, const char* end) const
{
    return m_dropsCr ? std::any_of(begin, end, [](char c) { return c != Cr; }) : begin < end;
}

void RecordReader::beginRegion(const char* begin, const char* end)
{
    const char* dataEnd = DataEnd(begin, end);
    m_dataEnded = m_dataEnded || dataEnd != end;
    m_at = begin;
    m_regionEnd = dataEnd;
    m_nextCr = nullptr;
}

// Skips the rest of an over-long line; false when it goes on past the region.
bool RecordReader::skipRest()
{
    const char* delimiter = findDelimiter(m_at, m_regionEnd);
    if (!delimiter) {
        m_at = m_regionEnd;
        return false;
    }
    m_skipping = false;
    m_at = delimiter + 1;
    return true;
}

// The record from m_at goes on in the next region (or is the last one): held, and handed out once
// it is over-long with all its kept bytes in.
bool RecordReader::unfinished(Record* record)
{
    const char* begin = m_at;
    m_at = m_regionEnd;
    if (!append(begin, m_regionEnd))
        return false;
    record->text = heldRecord(&record->overLong);
    record->next = m_regionEnd;
    m_skipping = true;
    return true;
}

bool RecordReader::finish(Record* record)
{
    if (m_skipping || m_lineLength == 0)
        return false;
    record->text = heldRecord(&record->overLong);
    record->next = m_regionEnd;
    return true;
}

void RecordReader::discard()
{
    m_lineLength = 0;
    m_skipping = false;
}

// Adds [begin, end) to the held record, CRs dropped, up to its capacity; true once that is reached:
// the record is over-long and all the bytes it keeps are in.
bool RecordReader::append(const char* begin, const char* end)
{
    for (const char* p = begin; p < end && m_lineLength < m_capacity;) {
        const char* cr = m_dropsCr ? find(p, end, Cr) : nullptr;
        const char* pieceEnd = cr ? cr : end;
        const qsizetype piece = std::min<qsizetype>(pieceEnd - p, m_capacity - m_lineLength);
        std::memcpy(m_line.get() + m_lineLength, p, size_t(piece));
        m_lineLength += piece;
        p = cr ? cr + 1 : end;
    }
    return m_lineLength == m_capacity;
}

// The held record, handed out and forgotten.
QByteArrayView RecordReader::heldRecord(bool* overLong)
{
    *overLong = m_lineLength > m_limit;
    const QByteArrayView text(m_line.get(), KeptLength(m_line.get(), m_lineLength, m_limit));
    m_lineLength = 0;
    return text;
}

// A record that ends in the region but is over-long, holds a CR to drop or began in an earlier region.
QByteArrayView RecordReader::wholeRecord(const char* begin, const char* end, bool* overLong)
{
    if (m_lineLength == 0 && noCrBefore(begin, end)) {
        // No CR in the record: it is cut in place.
        *overLong = end - begin > m_limit;
        return QByteArrayView(begin, *overLong ? KeptLength(begin, end - begin, m_limit) : end - begin);
    }
    // A CR to drop, or the record began in an earlier region: put it together in the buffer.
    append(begin, end);
    return heldRecord(overLong);
}
