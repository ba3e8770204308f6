#pragma once

#include <QByteArray>
#include <QStringView>

// How a workbook shows a number: the cell's number format reduced to what a catalog line needs
// (its decimals, thousands separators, percent, the text around the number, and dates and times
// as dates and times, written yyyy-mm-dd and hh:mm:ss). A format this does not know shows the
// number as the General format does.
class SheetNumberFormat final
{
public:
    static SheetNumberFormat general() { return SheetNumberFormat(); }
    // The formats every workbook has without stating them (numFmtId 0..49).
    static SheetNumberFormat builtin(int id);
    static SheetNumberFormat parse(QStringView code);

    QByteArray format(double value, bool date1904) const;
    // The same into out, whose room is reused: a sheet formats a number in nearly every cell.
    void formatTo(double value, bool date1904, QByteArray& out) const;
    // The number as the General format shows it: up to 15 significant digits.
    static QByteArray generalText(double value);
    static void appendGeneralText(double value, QByteArray& out);

private:
    enum class Kind
    {
        General,
        Number,
        Scientific,
        Date,
        DateTime,
        Time,
        Text,
    };

    void appendNumber(double value, QByteArray& out) const;
    void appendDate(double serial, bool date1904, QByteArray& out) const;

    Kind m_kind = Kind::General;
    int m_decimals = 0;
    bool m_thousands = false;
    bool m_percent = false;
    QByteArray m_prefix;
    QByteArray m_suffix;
};
