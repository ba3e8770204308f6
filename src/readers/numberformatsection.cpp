/*
 * Holds one section of a number format and writes a number's magnitude through it. The parser adds
 * literals and tokens in order. finish then counts placeholders, records which date and time
 * fields appear, tests whether the section suits the plain fixed writer, and picks a kind.
 * appendNumber uses that kind to choose fixed, scientific, fraction, General or literal-only
 * output. The fixed, scientific and fraction paths work out whole digits, decimals, an exponent or
 * a fraction, and appendDigits walks the tokens to place them. The plain path copies the number's
 * shortest text directly.
 */
#include "numberformatsection.h"

#include "decimaldigits.h"
#include "sheetnumberformat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Digits written for a number's whole part: enough room for the largest double.
constexpr int WholeRoom = 320;
// The most decimals a section writes; a code asking more gets this many.
constexpr int DecimalRoom = 40;

void appendPadded(QByteArray& out, long long value, int width, char pad, bool padRight)
{
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    const int length = int(written.ptr - digits);
    // A pad of 0 means no padding, so '#' places add nothing. Value 7 at width 3 padded with '0'
    // on the left gives 007.
    const int padding = pad != 0 && width > length ? width - length : 0;
    if (!padRight)
        out.append(padding, pad);
    out.append(digits, length);
    if (padRight)
        out.append(padding, pad);
}

// Moves the point of a fixed text two places to the right (a percent), in place; returns the new
// end. The text has room for two more characters.
char* shiftPoint(char* text, char* end)
{
    char* point = std::find(text, end, '.');
    // With no point the number is whole, and two zeros multiply it by 100, so 12 becomes 1200.
    // With a point, the point swaps forward twice, and a zero is added when no digit is left: 1.5
    // becomes 15.0 and then 150., and the dangling point is dropped to give 150.
    if (point == end) {
        *end++ = '0';
        *end++ = '0';
        return end;
    }
    for (int i = 0; i < 2; ++i) {
        if (point + 1 == end)
            *end++ = '0';
        std::swap(point[0], point[1]);
        ++point;
    }
    return point + 1 == end ? point : end; // no decimals left: no point
}

char padOf(char placeholder)
{
    // '0' pads with zeros and '?' with spaces; any other placeholder, such as '#', pads with
    // nothing.
    return placeholder == '0' ? '0' : placeholder == '?' ? ' ' : char(0);
}

// The best fraction of value with a denominator up to most: the least error, the smaller
// denominator of two as close.
void closestFraction(double value, long long most, long long& numerator, long long& denominator)
{
    // The search starts from the nearest whole number and tries each denominator from 2 up. Only a
    // strictly smaller error replaces the best, so a tie keeps the smaller denominator, and an
    // exact match ends the search. 0.333 with most 9 ends at 1/3.
    numerator = std::llround(value);
    denominator = 1;
    double best = std::fabs(value - double(numerator));
    for (long long d = 2; d <= most && best > 0; ++d) {
        const long long n = std::llround(value * double(d));
        const double error = std::fabs(value - double(n) / double(d));
        if (error < best) {
            best = error;
            numerator = n;
            denominator = d;
        }
    }
}

} // namespace

void NumberFormatSection::addLiteral(QByteArrayView text)
{
    if (text.isEmpty())
        return;
    // A literal that follows a literal extends that token instead of adding one, so "a" then "b"
    // become one token of length 2.
    if (!m_tokens.empty() && m_tokens.back().kind == FormatToken::Kind::Literal &&
        m_tokens.back().offset + m_tokens.back().length == m_text.size()) {
        m_tokens.back().length += qint32(text.size());
    } else {
        FormatToken token;
        token.offset = qint32(m_text.size());
        token.length = qint32(text.size());
        m_tokens.push_back(token);
    }
    // Tokens refer to literals by offset into m_text, not by pointer, so they stay valid as the
    // text grows.
    m_text.append(text);
}

void NumberFormatSection::addToken(const FormatToken& token)
{
    m_tokens.push_back(token);
}

void NumberFormatSection::setCondition(Condition condition, double limit)
{
    m_condition = condition;
    m_limit = limit;
}

void NumberFormatSection::finish()
{
    using K = FormatToken::Kind;
    bool general = false, number = false, scientific = false, fraction = false, dateTime = false;
    for (const FormatToken& token : m_tokens) {
        switch (token.kind) {
        case K::Digit:
            ++m_wholePlaces;
            number = true;
            break;
        case K::Decimal:
            ++m_decimals;
            number = true;
            break;
        case K::Point:
            number = true;
            break;
        case K::Exponent:
            scientific = true;
            break;
        case K::Numerator:
            m_numeratorPlaces = token.count;
            fraction = true;
            break;
        case K::Denominator:
            // A fixed denominator writes none of its own places, so it counts 0 of them.
            m_denominatorPlaces = token.value > 0 ? 0 : token.count;
            m_fixedDenominator = token.value;
            break;
        case K::General:
            general = true;
            break;
        case K::Literal:
        case K::Blank:
        case K::Slash:
            break;
        default:
            dateTime = true;
            m_hasDate = m_hasDate || token.kind == K::Year || token.kind == K::Month || token.kind == K::Day;
            m_hasTime =
                m_hasTime || token.kind == K::Hour || token.kind == K::Minute || token.kind == K::Second;
            m_hasElapsed = m_hasElapsed || token.kind == K::ElapsedHours || token.kind == K::ElapsedMinutes ||
                           token.kind == K::ElapsedSeconds;
            m_hasAmPm = m_hasAmPm || token.kind == K::AmPm;
            if (token.kind == K::SecondFraction)
                m_secondDecimals = std::min(std::max(m_secondDecimals, int(token.count)), 9);
            break;
        }
    }
    // The cap matches the size of the decimal buffers filled by the writers below.
    m_decimals = std::min(m_decimals, DecimalRoom);
    settlePlain();
    // The first match wins. Any date or time field makes the section DateTime even when it also
    // has placeholders, and a fraction outranks an exponent.
    m_kind = dateTime     ? Kind::DateTime
             : fraction   ? Kind::Fraction
             : scientific ? Kind::Scientific
             : number     ? Kind::Number
             : general    ? Kind::General
                          : Kind::Literal;
}

bool NumberFormatSection::meetsCondition(double value) const
{
    switch (m_condition) {
    case Condition::None:
        return true;
    case Condition::Less:
        return value < m_limit;
    case Condition::LessOrEqual:
        return value <= m_limit;
    case Condition::Greater:
        return value > m_limit;
    case Condition::GreaterOrEqual:
        return value >= m_limit;
    case Condition::Equal:
        return value == m_limit;
    case Condition::NotEqual:
        return value != m_limit;
    }
    return true;
}

bool NumberFormatSection::isNegativeByCondition() const
{
    // True only for a less-than or less-or-equal test against 0, as in [<0] or [<=0].
    return (m_condition == Condition::Less || m_condition == Condition::LessOrEqual) && m_limit == 0;
}

void NumberFormatSection::appendLiteral(const FormatToken& token, QByteArray& out) const
{
    if (token.kind == FormatToken::Kind::Literal)
        out.append(m_text.constData() + token.offset, token.length);
    else if (token.kind == FormatToken::Kind::Blank)
        out.append(token.count, ' ');
}

void NumberFormatSection::appendNumber(double magnitude, QByteArray& out, bool& shownZero) const
{
    // Literal and DateTime sections keep true, since they show no number.
    shownZero = true;
    switch (m_kind) {
    case Kind::Number:
        appendFixed(magnitude, out, shownZero);
        return;
    case Kind::Scientific:
        appendScientific(magnitude, out, shownZero);
        return;
    case Kind::Fraction:
        appendFraction(magnitude, out, shownZero);
        return;
    case Kind::General:
        // General shows zero only for zero itself.
        shownZero = magnitude == 0;
        appendGeneral(magnitude, out);
        return;
    case Kind::Literal:
    case Kind::DateTime:
        // appendLiteral writes only literals and blanks, so every other token is skipped here.
        for (const FormatToken& token : m_tokens)
            appendLiteral(token, out);
        return;
    }
}

void NumberFormatSection::appendGeneral(double magnitude, QByteArray& out) const
{
    for (const FormatToken& token : m_tokens) {
        if (token.kind == FormatToken::Kind::General)
            SheetNumberFormat::appendGeneralText(magnitude, out);
        else
            appendLiteral(token, out);
    }
}

void NumberFormatSection::settlePlain()
{
    using K = FormatToken::Kind;
    // The plain path needs this order: optional literals; whole placeholders with no '?' and no
    // '#' after a '0'; an optional point followed only by '0' decimals; then literals up to the
    // end. m_plainStart and m_plainEnd mark where the number's tokens start and end.
    const auto literal = [](const FormatToken& t) { return t.kind == K::Literal || t.kind == K::Blank; };
    const int count = int(m_tokens.size());
    int i = 0;
    while (i < count && literal(m_tokens[size_t(i)]))
        ++i;
    m_plainStart = i;
    bool zeros = false;
    for (; i < count && m_tokens[size_t(i)].kind == K::Digit; ++i) {
        const char placeholder = m_tokens[size_t(i)].placeholder;
        if (placeholder == '?' || (placeholder == '#' && zeros))
            return;
        zeros = placeholder == '0';
        m_wholeZeros += zeros ? 1 : 0;
    }
    // A section with no whole placeholder, such as .00, is not plain.
    if (i == m_plainStart)
        return;
    if (i < count && m_tokens[size_t(i)].kind == K::Point) {
        for (++i; i < count && m_tokens[size_t(i)].kind == K::Decimal; ++i) {
            if (m_tokens[size_t(i)].placeholder != '0')
                return;
        }
    }
    m_plainEnd = i;
    while (i < count && literal(m_tokens[size_t(i)]))
        ++i;
    // Zeros before the digits that want grouping too ("0,000"), and more of them than a number
    // has digits, take the general way.
    m_plain = i == count && !(m_thousands && m_wholeZeros > 3) && m_wholeZeros <= DecimalDigits::MaxDigits;
}

void NumberFormatSection::appendPlain(double magnitude, QByteArray& out, bool& shownZero) const
{
    char text[48];
    std::to_chars_result written{text, std::errc::value_too_large};
    // Fixed text is tried only below 10^15, or below 10^13 for a percent so that it stays within
    // 15 digits after the shift. Other shifts and larger numbers go through DecimalDigits. Two
    // bytes of the buffer are held back for the zeros that shiftPoint may add.
    if ((m_shift == 0 && magnitude < 1e15) || (m_shift == 2 && magnitude < 1e13))
        written = std::to_chars(text, text + sizeof text - 2, magnitude, std::chars_format::fixed);
    if (written.ec == std::errc() && m_shift == 2)
        written.ptr = shiftPoint(text, written.ptr); // a percent: the same digits, the point 2 on
    if (written.ec != std::errc()) {
        DecimalDigits digits(magnitude);
        digits.shift(m_shift);
        digits.roundToDecimals(m_decimals);
        appendPlainDigits(digits, out, shownZero);
        return;
    }
    const char* point = std::find(text, written.ptr, '.');
    // For 0.0125, first reaches the point, so the zero after the point is taken off: significant
    // is 0 + 4 - 1 = 3.
    const int decimals = point == written.ptr ? 0 : int(written.ptr - point - 1);
    const char* first = text;
    while (first < point && *first == '0')
        ++first;
    int significant = int(point - first) + decimals;
    if (first == point) { // below 1: the zeros after the point do not count
        for (const char* c = point + 1; c < written.ptr && *c == '0'; ++c)
            --significant;
    }
    // More decimals than shown need rounding, and more than 15 significant digits need cutting.
    // Both go through DecimalDigits built from the same text.
    if (decimals > m_decimals || significant > DecimalDigits::MaxDigits) {
        DecimalDigits digits(text, written.ptr);
        digits.roundToDecimals(m_decimals);
        appendPlainDigits(digits, out, shownZero);
        return;
    }
    // The shortest text has no more decimals than shown: padding it with zeros is the rounding.
    shownZero = magnitude == 0;
    char shown[80]; // 15 whole digits, their commas, the point and at most 40 decimals
    char* to = shown;
    const int wholeCount = int(point - first);
    // '0' places beyond the number's own digits pad on the left, so 5 under 000 shows as 005.
    for (int i = wholeCount; i < m_wholeZeros; ++i)
        *to++ = '0';
    for (int i = 0; i < wholeCount; ++i) {
        *to++ = first[i];
        const int position = wholeCount - 1 - i;
        // A comma follows each digit whose place from the right is a positive multiple of three,
        // so 1234567 gives 1,234,567. Padding zeros get no commas, which is why settlePlain sends
        // grouped codes with more than three zeros elsewhere.
        if (m_thousands && position > 0 && position % 3 == 0)
            *to++ = ',';
    }
    if (m_decimals > 0) {
        *to++ = '.';
        to = std::copy(point + 1, point + 1 + decimals, to);
        // Every decimal here is a '0' placeholder, so zeros fill up to the count: 1.5 under 0.000
        // shows 1.500.
        to = std::fill_n(to, m_decimals - decimals, '0');
    }
    // The literals before and after the number's tokens surround the shown text.
    for (int t = 0; t < m_plainStart; ++t)
        appendLiteral(m_tokens[size_t(t)], out);
    out.append(shown, to - shown);
    for (size_t t = size_t(m_plainEnd); t < m_tokens.size(); ++t)
        appendLiteral(m_tokens[t], out);
}

void NumberFormatSection::appendPlainDigits(const DecimalDigits& digits, QByteArray& out,
                                            bool& shownZero) const
{
    shownZero = digits.isZero();
    for (int t = 0; t < m_plainStart; ++t)
        appendLiteral(m_tokens[size_t(t)], out);
    // Written into a buffer and appended at once; a number of more whole digits than it holds
    // (up to 309 of them) is written digit by digit.
    char shown[128];
    char* to = shown;
    const int wholeCount = digits.wholeDigits();
    for (int i = wholeCount; i < m_wholeZeros; ++i)
        *to++ = '0';
    for (int i = 0; i < wholeCount; ++i) {
        // The buffer is flushed while there is still room for a digit and its comma. This lets
        // whole parts of up to 309 digits pass through the 128-byte buffer.
        if (to - shown > int(sizeof shown) - 4) {
            out.append(shown, to - shown);
            to = shown;
        }
        *to++ = digits.wholeDigit(i);
        const int position = wholeCount - 1 - i;
        if (m_thousands && position > 0 && position % 3 == 0)
            *to++ = ',';
    }
    out.append(shown, to - shown);
    to = shown;
    if (m_decimals > 0) {
        *to++ = '.';
        // decimalDigit gives '0' past the stored digits, so the zeros after the rounded digits
        // come out as zeros.
        for (int place = 1; place <= m_decimals; ++place)
            *to++ = digits.decimalDigit(place);
    }
    out.append(shown, to - shown);
    for (size_t t = size_t(m_plainEnd); t < m_tokens.size(); ++t)
        appendLiteral(m_tokens[t], out);
}

void NumberFormatSection::appendFixed(double magnitude, QByteArray& out, bool& shownZero) const
{
    if (m_plain) {
        appendPlain(magnitude, out, shownZero);
        return;
    }
    DecimalDigits digits(magnitude);
    digits.shift(m_shift);
    digits.roundToDecimals(m_decimals);
    shownZero = digits.isZero();
    char whole[WholeRoom];
    // At most WholeRoom digits are copied, enough for the 309 whole digits of the largest double.
    const int wholeCount = std::min(digits.wholeDigits(), WholeRoom);
    for (int i = 0; i < wholeCount; ++i)
        whole[i] = digits.wholeDigit(i);
    char decimals[DecimalRoom];
    for (int i = 0; i < m_decimals; ++i)
        decimals[i] = digits.decimalDigit(i + 1);
    appendDigits(whole, wholeCount, decimals, 0, nullptr, out);
}

void NumberFormatSection::appendScientific(double magnitude, QByteArray& out, bool& shownZero) const
{
    DecimalDigits digits(magnitude);
    digits.shift(m_shift);
    // Engineering notation: with several whole places the exponent is a multiple of their count.
    const int group = std::max(m_wholePlaces, 1);
    int exponent = 0;
    DecimalDigits mantissa = digits;
    if (!digits.isZero()) {
        const auto groupOf = [group](int e) {
            // The exponent is rounded toward minus infinity to a multiple of group. Under ##0.0E+0
            // (group 3), 12345 has exponent 4 and takes 3, giving 12.3E+3. 0.05 has exponent -2
            // and takes -3, giving 50.0E-3.
            return e >= 0 ? e / group * group : -((-e + group - 1) / group) * group;
        };
        exponent = groupOf(digits.exponent());
        for (int tries = 0; tries < 2; ++tries) {
            mantissa = digits;
            mantissa.shift(-exponent);
            mantissa.roundToDecimals(m_decimals);
            // The mantissa must fit the whole places. 999.96 under ##0.0E+0 first rounds to
            // 1000.0, so the second try uses exponent 3 and gives 1.0E+3.
            if (mantissa.pointPosition() <= group)
                break;
            exponent += group; // rounding carried into a further place: 9.995E+0 is 1.00E+1
        }
    }
    shownZero = mantissa.isZero();
    char whole[WholeRoom];
    const int wholeCount = std::min(mantissa.wholeDigits(), WholeRoom);
    for (int i = 0; i < wholeCount; ++i)
        whole[i] = mantissa.wholeDigit(i);
    char decimals[DecimalRoom];
    for (int i = 0; i < m_decimals; ++i)
        decimals[i] = mantissa.decimalDigit(i + 1);
    appendDigits(whole, wholeCount, decimals, exponent, nullptr, out);
}

void NumberFormatSection::appendFraction(double magnitude, QByteArray& out, bool& shownZero) const
{
    if (magnitude >= 1e15) { // past the digits a fraction can have
        shownZero = false;
        SheetNumberFormat::appendGeneralText(magnitude, out);
        return;
    }
    const bool hasWhole = m_wholePlaces > 0;
    // With no whole placeholders, the whole value goes into the fraction, so 1.5 under ?/? becomes
    // 3/2.
    double wholeValue = hasWhole ? std::floor(magnitude) : 0;
    const double part = magnitude - wholeValue;
    Fraction fraction;
    if (m_fixedDenominator > 0) {
        fraction.denominator = m_fixedDenominator;
        // A fixed denominator only rounds the numerator: 0.3 in sixteenths is llround(4.8) = 5,
        // which shows 5/16.
        fraction.numerator = std::llround(part * double(m_fixedDenominator));
    } else {
        long long most = 9;
        for (int i = 1; i < std::min(m_denominatorPlaces, 4); ++i)
            most = most * 10 + 9;
        closestFraction(part, most, fraction.numerator, fraction.denominator);
    }
    // A fraction that rounds to a whole one carries. 1.99 under # ?/? finds 1/1, so the whole part
    // becomes 2 and the numerator 0.
    if (hasWhole && fraction.numerator >= fraction.denominator) {
        wholeValue += 1;
        fraction.numerator = 0;
    }
    bool zeroNumerator = false;
    for (const FormatToken& token : m_tokens) {
        // The last numerator token decides whether a zero numerator is written, which happens only
        // when its placeholder is '0'.
        if (token.kind == FormatToken::Kind::Numerator)
            zeroNumerator = token.placeholder == '0';
    }
    // A whole number shows its whole part, even 0, and blanks where the fraction would stand.
    fraction.blank = hasWhole && fraction.numerator == 0 && !zeroNumerator;
    shownZero = wholeValue == 0 && fraction.numerator == 0;
    char whole[24];
    int wholeCount = 0;
    if (wholeValue > 0) {
        const std::to_chars_result written =
            std::to_chars(whole, whole + sizeof whole, (long long)wholeValue);
        wholeCount = int(written.ptr - whole);
    } else if (hasWhole && fraction.numerator == 0) {
        whole[0] = '0';
        wholeCount = 1;
    }
    appendDigits(whole, wholeCount, nullptr, 0, &fraction, out);
}

void NumberFormatSection::appendDigits(const char* whole, int wholeCount, const char* decimals, int exponent,
                                       const Fraction* fraction, QByteArray& out) const
{
    using K = FormatToken::Kind;
    // Decimals past the last one that is not zero show as their placeholders say; a point with
    // nothing after it is left out.
    int lastShown = decimals ? m_decimals : 0;
    // Trailing zero decimals are not written as digits. 1.50 under 0.0# has lastShown 1, and the
    // '#' place then writes nothing.
    while (lastShown > 0 && decimals[lastShown - 1] == '0')
        --lastShown;
    bool pointShown = lastShown > 0;
    // The point shows when a decimal digit does, or when any decimal placeholder is not '#'. So 2
    // under #.## shows 2 with no point.
    for (const FormatToken& token : m_tokens)
        pointShown = pointShown || (token.kind == K::Decimal && token.placeholder != '#');
    const auto putWhole = [&](int position, char c) {
        out.append(c);
        if (m_thousands && position > 0 && position % 3 == 0)
            out.append(',');
    };
    const auto putLeadingWhole = [&](int places) {
        // Digits beyond the count of whole places all go out at the first placeholder. 12345 under
        // #0 writes 123 there, and then 4 and 5 in the two places.
        for (int i = 0; i < wholeCount - places; ++i)
            putWhole(wholeCount - 1 - i, whole[i]);
    };
    int place = 0;
    int decimalPlace = 0;
    const bool blank = fraction && fraction->blank;
    for (const FormatToken& token : m_tokens) {
        switch (token.kind) {
        case K::Digit: {
            // The first placeholder takes every digit the others have no room for.
            if (place == 0)
                putLeadingWhole(m_wholePlaces);
            const int position = m_wholePlaces - 1 - place;
            if (position < wholeCount)
                putWhole(position, whole[wholeCount - 1 - position]);
            else if (token.placeholder == '0')
                putWhole(position, '0');
            else if (token.placeholder == '?')
                out.append(' ');
            ++place;
            break;
        }
        case K::Point:
            // With no whole placeholders, as in .00, every whole digit goes before the point, so
            // 12.5 shows 12.50.
            if (m_wholePlaces == 0)
                putLeadingWhole(0);
            if (pointShown)
                out.append('.');
            break;
        case K::Decimal:
            ++decimalPlace;
            if (decimalPlace <= lastShown)
                out.append(decimals[decimalPlace - 1]);
            else if (token.placeholder != '#')
                out.append(padOf(token.placeholder));
            break;
        case K::Exponent:
            out.append(char(token.value));
            if (exponent < 0)
                out.append('-');
            else if (token.placeholder == '+')
                out.append('+');
            // The exponent is padded with zeros to its count of places, so E+00 shows exponent 5
            // as E+05.
            appendPadded(out, exponent < 0 ? -exponent : exponent, token.count, '0', false);
            break;
        case K::Numerator:
            if (blank)
                out.append(padOf(token.placeholder) ? token.count : 0, ' ');
            else if (fraction)
                appendPadded(out, fraction->numerator, token.count, padOf(token.placeholder), false);
            break;
        case K::Slash:
            out.append(blank ? ' ' : '/');
            break;
        case K::Denominator:
            if (blank)
                out.append(token.value > 0 ? 1 : padOf(token.placeholder) ? token.count : 0, ' ');
            else if (fraction)
                appendPadded(out, fraction->denominator, token.count,
                             token.value > 0 ? char(0) : padOf(token.placeholder), true);
            break;
        default:
            appendLiteral(token, out);
            break;
        }
    }
}
