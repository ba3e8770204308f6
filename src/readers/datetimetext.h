#pragma once

#include <QByteArray>

class NumberFormatSection;

// A date and time serial number written by a section of date and time fields, as the office
// suites show it: day 1 is 1 January 1900 (with the 1900 leap day the 1900 date system counts) or,
// in the 1904 system, day 0 is 1 January 1904; a clock time truncates to the places shown, an
// elapsed time ([h], [m], [s]) rounds to them.
class DateTimeText final
{
public:
    // False when the serial is no date the section can show (before day 0 or after 9999): the
    // caller then shows the number.
    static bool append(const NumberFormatSection& section, double serial, bool date1904, QByteArray& out);

private:
    struct Clock
    {
        long long seconds = 0;  // whole seconds, of the day or elapsed
        long long fraction = 0; // the decimals of the second, as a whole number of them
    };

    static bool appendElapsed(const NumberFormatSection& section, double serial, int decimals,
                              QByteArray& out);
    static Clock clockOf(double serial, int decimals);
};
