#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <vector>

// Reads one BIFF8 record's data and the CONTINUE records that carry it on, as one sequence of
// little-endian fields. Every read is checked against what is left: a read past the end fails and
// leaves the cursor failed, so a record that lies about its lengths never reads outside itself.
// Strings follow the rule of continued records: where a string's characters go on in the next
// CONTINUE, that record begins with a fresh flags byte saying whether they are one byte or two.
class BiffRecordCursor final
{
public:
    // Starts over on a record's data (a view into the stream, which outlives the cursor's use).
    void reset(QByteArrayView data);
    // The data of a CONTINUE record that follows it.
    void addContinue(QByteArrayView data);

    bool u8(quint8& value);
    bool u16(quint16& value);
    bool u32(quint32& value);
    bool f64(double& value);
    bool skip(qint64 count);

    // A string of one (short) or two bytes' character count and (BIFF8) a flags byte; rich-text runs and
    // extended data are passed over where the flags say they follow (allowed only where the record
    // may hold them, as the shared strings do). The text is appended to utf8.
    bool string(bool wideCount, bool richAllowed, QByteArray& utf8);

    bool failed() const { return m_failed; }
    // Strings of Excel 5 and 95 workbooks: bytes in the workbook's code page, no flags byte; null
    // for the Unicode strings of BIFF8. Kept over reset().
    void setByteText(QStringDecoder* decoder) { m_byteText = decoder; }

    // Bytes left in the record and its continues.
    qint64 remaining() const { return m_total - (m_starts[m_segment] + m_offset); }

private:
    bool fail() { return m_failed = true, false; }
    bool take(char* out, qint64 count);
    // The next segment, when the current one is used up; false at the end.
    bool advance();
    bool characters(quint32 count, bool wide, QByteArray& utf8);
    bool byteCharacters(quint32 count, QByteArray& utf8);

    std::vector<QByteArrayView> m_segments;
    std::vector<qint64> m_starts{0}; // where each segment starts in the record and its continues
    qint64 m_total = 0;
    size_t m_segment = 0;
    qsizetype m_offset = 0;
    bool m_failed = false;
    QStringDecoder* m_byteText = nullptr;
    QString m_units; // a string's UTF-16 code units, its room reused
};
