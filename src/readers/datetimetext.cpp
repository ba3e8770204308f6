/*
 * Writes a spreadsheet serial (whole days since the workbook's first day, with the time as a
 * fraction of a day) in the date and time format of a number format section. append handles dates
 * and clock times, using clockOf to split the day's fraction into whole seconds and decimal
 * digits. A section with an elapsed field goes to appendElapsed instead. Each of them returns
 * false and writes nothing when the serial cannot be shown: a value that is not finite, a date out
 * of range, or an elapsed time too long.
 */
#include "datetimetext.h"

#include "decimaldigits.h"
#include "numberformatsection.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const DayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Pads with zeros up to width, for example 7 at width 2 gives "07", 7 at width 1 gives "7" and
// 2024 at width 4 gives "2024". The fast path covers values 0 to 99 at widths of 2 or less.
void appendNumber(QByteArray& out, long long value, int width)
{
    if (value >= 0 && value < 100 && width <= 2) { // nearly every field of a date or a time
        const char pair[2] = {char('0' + value / 10), char('0' + value % 10)};
        if (value >= 10 || width == 2)
            out.append(pair, 2);
        else
            out.append(pair[1]);
        return;
    }
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    const int length = int(written.ptr - digits);
    if (width > length)
        out.append(width - length, '0');
    out.append(digits, length);
}

// A count of 4 gives the whole name, 3 its first three letters ("Jan"), and any other count (such
// as "mmmmm") only its first letter.
void appendName(QByteArray& out, const char* name, int count)
{
    if (count == 4)
        out.append(name);
    else
        out.append(name, count == 3 ? 3 : 1);
}

long long powerOfTen(int places)
{
    long long power = 1;
    for (int i = 0; i < places; ++i)
        power *= 10;
    return power;
}

} // namespace

bool DateTimeText::append(const NumberFormatSection& section, double serial, bool date1904, QByteArray& out)
{
    using K = FormatToken::Kind;
    if (!std::isfinite(serial))
        return false;
    if (section.hasElapsed())
        return appendElapsed(section, serial, section.secondDecimals(), out);
    const bool hasDate = section.hasDate();
    const bool twelveHour = section.hasAmPm();
    // Only dates are bounded: a serial below 0, or of 2958466 or more, is refused.
    if (hasDate && (serial < 0 || serial >= 2958466))
        return false;
    const int decimals = section.secondDecimals();
    double day = std::floor(serial);
    // A date and time that rounds up to the next day shows that day's midnight.
    if (hasDate && section.hasTime() &&
        std::round((serial - day) * 86400.0 * double(powerOfTen(decimals))) >=
            86400.0 * double(powerOfTen(decimals)))
        day += 1, serial = day;
    // The clock is worked out only when a time or AM/PM field needs it; otherwise it stays zero.
    const Clock clock = section.hasTime() || twelveHour ? clockOf(serial, decimals) : Clock();
    int year = 0, month = 0, dayOfMonth = 0, weekday = 0;
    if (hasDate) {
        qint64 days = qint64(day);
        // The 1900 system counts a 29 February 1900 that never was: before it, a day later.
        const qint64 firstDay = date1904 ? 2416481 : 2415019; // the Julian days of 1904-01-01, 1899-12-30
        // Serial 1 maps to Julian day 2415021, which is 1900-01-01. Serials 60 and 61 both map to
        // 1 March, and serial 0 in the 1904 system is 1904-01-01.
        const QDate date = QDate::fromJulianDay(firstDay + (!date1904 && days < 61 ? days + 1 : days));
        date.getDate(&year, &month, &dayOfMonth);
        weekday = date.dayOfWeek();
    }
    const long long hour = clock.seconds / 3600 % 24;
    for (const FormatToken& token : section.tokens()) {
        switch (token.kind) {
        case K::Year:
            // "yy" writes the year modulo 100 in two digits; three or more y's write four digits.
            appendNumber(out, token.count <= 2 ? year % 100 : year, token.count <= 2 ? 2 : 4);
            break;
        case K::Month:
            if (token.count <= 2)
                appendNumber(out, month, token.count);
            else
                appendName(out, MonthNames[month - 1], token.count);
            break;
        case K::Day:
            if (token.count <= 2)
                appendNumber(out, dayOfMonth, token.count);
            else
                appendName(out, DayNames[weekday - 1], token.count);
            break;
        case K::Hour:
            // In 12-hour form, hour 0 shows as 12 and hour 13 as 1.
            appendNumber(out, twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour, token.count);
            break;
        case K::Minute:
            appendNumber(out, clock.seconds / 60 % 60, token.count);
            break;
        case K::Second:
            appendNumber(out, clock.seconds % 60, token.count);
            break;
        case K::SecondFraction:
            out.append('.');
            // clock.fraction holds as many digits as decimals, and the division keeps the token's
            // first count of them: with 3 decimals, 457 and a count of 2 give ".45".
            appendNumber(out, clock.fraction / powerOfTen(decimals - token.count), token.count);
            break;
        case K::AmPm:
            // An upper-case placeholder writes "AM" or "PM"; any other writes one lower-case
            // letter.
            if (token.placeholder == 'A')
                out.append(hour < 12 ? "AM" : "PM");
            else
                out.append(hour < 12 ? 'a' : 'p');
            break;
        default:
            section.appendLiteral(token, out);
            break;
        }
    }
    return true;
}

bool DateTimeText::appendElapsed(const NumberFormatSection& section, double serial, int decimals,
                                 QByteArray& out)
{
    using K = FormatToken::Kind;
    // The sign is written once, in front, and left out when the time rounds to zero.
    DecimalDigits seconds(std::fabs(serial) * 86400.0);
    seconds.roundToDecimals(decimals);
    // A whole part of more than 17 digits is refused.
    if (seconds.pointPosition() > 17)
        return false;
    const long long whole = seconds.wholeValue();
    long long fraction = 0;
    for (int place = 1; place <= decimals; ++place)
        fraction = fraction * 10 + (seconds.decimalDigit(place) - '0');
    if (serial < 0 && !seconds.isZero())
        out.append('-');
    // The first elapsed field counts the whole time; the fields after it count what is left.
    long long unit = 0;
    for (const FormatToken& token : section.tokens()) {
        long long value = 0;
        switch (token.kind) {
        case K::ElapsedHours:
        case K::Hour:
            value = unit == 0 ? whole / 3600 : whole / 3600 % 24;
            unit = unit == 0 ? 3600 : unit;
            break;
        case K::ElapsedMinutes:
        case K::Minute:
            // A minute field after a second field (unit 1) counts the whole time in minutes.
            value = unit == 0 || unit < 60 ? whole / 60 : whole / 60 % 60;
            unit = unit == 0 ? 60 : unit;
            break;
        case K::ElapsedSeconds:
        case K::Second:
            value = unit == 0 ? whole : whole % 60;
            unit = 1;
            break;
        case K::SecondFraction:
            out.append('.');
            appendNumber(out, fraction / powerOfTen(decimals - token.count), token.count);
            continue;
        // Date fields and AM/PM write nothing in an elapsed format.
        case K::AmPm:
        case K::Year:
        case K::Month:
        case K::Day:
            continue;
        default:
            section.appendLiteral(token, out);
            continue;
        }
        appendNumber(out, value, token.count);
    }
    return true;
}

DateTimeText::Clock DateTimeText::clockOf(double serial, int decimals)
{
    Clock clock;
    const double raw = (serial - std::floor(serial)) * 86400.0;
    // A time of exactly midnight, or a fraction that does not fit in the day, gives a zero clock.
    if (!(raw > 0) || raw >= 86400.0)
        return clock;
    // The seconds to as many places as the serial holds beside its days (a serial of 45000 days
    // holds about a tenth of a millisecond), so 14:30 stored as 0.604166666... is 14:30:00.
    const double magnitude = std::fabs(serial);
    // Serial 45000: ceil(log10) is 5, so the seconds round to 5 places; 14:30 stored as
    // 45000.6041666... holds 52200.00000 seconds, which is 14:30:00.
    const int places = magnitude < 1 ? 9 : std::clamp(10 - int(std::ceil(std::log10(magnitude))), 2, 9);
    const double scale = double(powerOfTen(places));
    double seconds = std::round(raw * scale) / scale;
    // Rounding that reaches the next day falls back to the unrounded seconds.
    if (seconds >= 86400.0)
        seconds = raw;
    clock.seconds = (long long)std::floor(seconds);
    // The decimals of the second round, except up into the next second: 23:59:59.96 shows 59.9.
    const double part = (seconds - std::floor(seconds)) * double(powerOfTen(decimals));
    clock.fraction = std::llround(part);
    // With 0 decimals the limit is 1, so the fraction always ends up 0.
    if (clock.fraction >= powerOfTen(decimals))
        clock.fraction = (long long)std::floor(part);
    return clock;
}
