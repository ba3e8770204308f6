#pragma once

#include "numberformatsection.h"

#include <QByteArray>
#include <QStringView>

#include <vector>

// How a workbook shows a number: the cell's number format code, read once, writes the number as
// the office suites show it in the cell (LibreOffice Calc and Excel, en-US): its sections (positive,
// negative, zero, or as conditions pick), literal text where the code puts it, rounding of the
// number's decimal digits, thousands, percent, scientific and engineering notation, fractions, and
// dates and times in the code's own pattern. A format of no section shows the number as General.
class SheetNumberFormat final
{
public:
    static SheetNumberFormat general() { return SheetNumberFormat(); }
    // The formats every workbook has without stating them (numFmtId 0..58), as en-US shows them.
    static SheetNumberFormat builtin(int id);
    static SheetNumberFormat parse(QStringView code);
    // The code a built-in format id stands for in en-US ("General" for an id with none).
    static QStringView builtinCode(int id);

    QByteArray format(double value, bool date1904) const;
    // The same into out, whose room is reused: a sheet formats a number in nearly every cell.
    void formatTo(double value, bool date1904, QByteArray& out) const;
    // The number as the General format shows it: up to 15 significant digits, in fixed notation
    // from 1E-5 up to 1E+15, else scientific.
    static QByteArray generalText(double value);
    static void appendGeneralText(double value, QByteArray& out);

private:
    // Which section writes value, or -1 for none (General then shows it).
    int sectionFor(double value) const;

    std::vector<NumberFormatSection> m_sections;
};
