#pragma once

#include <QtGlobal>

// One piece of a number format's section, as the format code parser finds it and a section writes
// it: a literal, a digit placeholder, a date or time field.
struct FormatToken
{
    enum class Kind : quint8
    {
        Literal,        // the section's text from offset, length bytes
        Blank,          // count spaces (an underscore's width)
        Digit,          // a placeholder of the whole part: placeholder is '0', '#' or '?'
        Point,          // the decimal point
        Decimal,        // a placeholder after the point
        Exponent,       // E and its sign (placeholder '+' always signed, '-' signed when negative)
        Numerator,      // a fraction's numerator, count places
        Slash,          // the fraction's bar
        Denominator,    // count places, or the fixed denominator value
        General,        // the number as General shows it
        Year,           // count 2 or 4
        Month,          // count 1 or 2 digits, 3 short name, 4 full name, 5 first letter
        Day,            // count 1 or 2 digits, 3 short weekday, 4 full weekday
        Hour,           // count 1 or 2 digits
        Minute,         // count 1 or 2 digits
        Second,         // count 1 or 2 digits
        SecondFraction, // count decimals of the second
        AmPm,           // placeholder 'A' for AM/PM, 'a' for a/p
        ElapsedHours,   // [h]: count digits at least
        ElapsedMinutes, // [m]
        ElapsedSeconds, // [s]
    };

    Kind kind = Kind::Literal;
    char placeholder = 0;
    quint16 count = 0;
    qint32 offset = 0;
    qint32 length = 0;
    qint32 value = 0;
};
