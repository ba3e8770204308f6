/*
 * Walks a BIFF stream held in memory record by record, handing out each record's data as a view
 * into it; gather() also collects the CONTINUE records after the current one.
 */
#include "biffrecordreader.h"

#include "biffrecordcursor.h"

bool BiffRecordReader::seek(qint64 offset)
{
    // The stream's size is allowed: next() then reports a clean end.
    if (offset < 0 || offset > m_stream.size())
        return false;
    m_position = offset;
    m_truncated = false;
    return true;
}

bool BiffRecordReader::header(qint64 at, quint16& type, quint16& length) const
{
    if (at < 0 || m_stream.size() - at < 4)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_stream.data() + at);
    type = quint16(bytes[0] | bytes[1] << 8);
    length = quint16(bytes[2] | bytes[3] << 8);
    return true;
}

bool BiffRecordReader::next()
{
    m_offset = m_position;
    m_data = QByteArrayView();
    quint16 length = 0;
    if (!header(m_position, m_type, length)) {
        // Stopping exactly at the end is clean; one to three bytes left mean a cut-off header.
        m_truncated = m_position != m_stream.size();
        return false;
    }
    if (m_stream.size() - m_position - 4 < length) {
        m_truncated = true;
        return false;
    }
    m_data = m_stream.sliced(m_position + 4, length);
    m_position += 4 + qint64(length);
    return true;
}

void BiffRecordReader::gather(BiffRecordCursor& cursor)
{
    cursor.reset(m_data);
    quint16 type = 0;
    quint16 length = 0;
    while (header(m_position, type, length) && type == Continue &&
           m_stream.size() - m_position - 4 >= length) {
        cursor.addContinue(m_stream.sliced(m_position + 4, length));
        m_position += 4 + qint64(length);
    }
}
