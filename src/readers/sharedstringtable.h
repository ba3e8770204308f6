#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

class BiffRecordCursor;

// The shared strings of a BIFF8 workbook (its SST record and the CONTINUE records that carry it
// on), as UTF-8 text one after another: the cells that show them hold only their index.
class SharedStringTable final
{
public:
    // Reads the table from the SST record's data; false when it is damaged (a string running
    // past the records' end).
    bool read(BiffRecordCursor& cursor);
    qint64 size() const { return qint64(m_ends.size()); }
    // The string at index; empty when there is none.
    QByteArrayView at(quint32 index) const;

private:
    QByteArray m_text;
    std::vector<qint64> m_ends; // where each string ends in m_text
};
