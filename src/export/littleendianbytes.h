#pragma once

#include <QByteArray>
#include <QtEndian>

// The bytes of a record of a binary file format, built field by field with its numbers in
// little-endian order, as .xls records and zip headers store them.
class LittleEndianBytes
{
public:
    LittleEndianBytes& u8(quint8 v)
    {
        data.append(char(v));
        return *this;
    }
    LittleEndianBytes& u16(quint16 v) { return put(v); }
    LittleEndianBytes& u32(quint32 v) { return put(v); }
    LittleEndianBytes& u64(quint64 v) { return put(v); }
    LittleEndianBytes& f64(double v) { return put(v); }

    QByteArray data;

private:
    template <typename T>
    LittleEndianBytes& put(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian(v, b);
        data.append(b, sizeof b);
        return *this;
    }
};
