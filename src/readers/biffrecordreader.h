#pragma once

#include <QByteArrayView>

class BiffRecordCursor;

// Walks the records of a BIFF8 workbook stream (a two-byte type, a two-byte length, the data),
// checking each length against the stream: a record that runs past the stream's end makes the
// stream truncated, and the walk stops there.
class BiffRecordReader final
{
public:
    enum Type : quint16
    {
        Eof = 0x000A,
        Filepass = 0x002F,
        Continue = 0x003C,
        Codepage = 0x0042,
        Datemode = 0x0022,
        Format = 0x041E,
        Xf = 0x00E0,
        Boundsheet = 0x0085,
        Sst = 0x00FC,
        Bof = 0x0809,
        Dimensions = 0x0200,
        Blank = 0x0201,
        Number = 0x0203,
        Label = 0x0204,
        Boolerr = 0x0205,
        Formula = 0x0006,
        String = 0x0207,
        Rk = 0x027E,
        Mulrk = 0x00BD,
        Mulblank = 0x00BE,
        Rstring = 0x00D6,
        Labelsst = 0x00FD,
    };

    explicit BiffRecordReader(QByteArrayView stream) : m_stream(stream) {}

    // Goes to the record that starts at offset; false when that is outside the stream.
    bool seek(qint64 offset);
    // The next record; false at the stream's end or where a record is cut off (then truncated()).
    bool next();
    quint16 type() const { return m_type; }
    QByteArrayView data() const { return m_data; }
    // Where the current record starts.
    qint64 offset() const { return m_offset; }
    // Where the next record starts.
    qint64 position() const { return m_position; }
    qint64 size() const { return m_stream.size(); }
    bool truncated() const { return m_truncated; }
    // Sets the cursor on the current record's data and the CONTINUE records after it, which the
    // walk then passes over.
    void gather(BiffRecordCursor& cursor);

private:
    bool header(qint64 at, quint16& type, quint16& length) const;

    QByteArrayView m_stream;
    qint64 m_offset = 0;
    qint64 m_position = 0;
    quint16 m_type = 0;
    QByteArrayView m_data;
    bool m_truncated = false;
};
