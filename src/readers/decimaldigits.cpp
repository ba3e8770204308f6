/*
 * Turns a magnitude into its significant decimal digits, either from the shortest scientific text
 * of a double or from fixed text the caller already has, and rounds them in place on the digit
 * text. The digits are kept without leading or trailing zeros, and the value reads as 0.digits
 * times 10^point. Zero is held as no digits with point 0.
 */
#include "decimaldigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>

DecimalDigits::DecimalDigits(double magnitude)
{
    // Zero, negatives and NaN fail the first test, and infinities fail the second; all of them
    // stay zero.
    if (!(magnitude > 0) || !std::isfinite(magnitude))
        return;
    char text[40];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    if (written.ec != std::errc())
        return;
    const char* c = text;
    int count = 0;
    char digits[24];
    for (; c != written.ptr && *c != 'e'; ++c) {
        if (*c >= '0' && *c <= '9' && count < int(sizeof digits))
            digits[count++] = *c;
    }
    int exponent = 0;
    if (c != written.ptr) {
        ++c;
        if (*c == '+')
            ++c;
        std::from_chars(c, written.ptr, exponent);
    }
    // Scientific text has one digit before its point, so 1.25e+02 gives digits 125 and point 3,
    // meaning 0.125 times 10^3.
    take(digits, count, exponent + 1);
}

DecimalDigits::DecimalDigits(const char* fixed, const char* end)
{
    const char* point = std::find(fixed, end, '.');
    char digits[24];
    int count = 0;
    int whole = int(point - fixed);
    int position = 0;
    for (const char* c = fixed; c < end; ++c) {
        if (c == point)
            continue;
        // Each leading zero moves the point one place left, so "0.05" gives digits 5 and point 1 -
        // 2 = -1.
        if (count == 0 && *c == '0') {
            ++position;
            continue;
        }
        if (count == 0)
            whole -= position;
        if (count < int(sizeof digits))
            digits[count++] = *c;
    }
    if (count > 0)
        take(digits, count, whole);
}

void DecimalDigits::take(const char* digits, int count, int point)
{
    const int kept = count < MaxDigits ? count : MaxDigits;
    for (int i = 0; i < kept; ++i)
        m_digits[i] = digits[i];
    m_count = kept;
    m_point = point;
    if (count > MaxDigits && digits[MaxDigits] >= '5')
        roundAt(MaxDigits);
    trimZeros();
}

void DecimalDigits::shift(int places)
{
    if (m_count > 0)
        m_point += places;
}

void DecimalDigits::roundToDecimals(int decimals)
{
    // For 0.125 (point 0) at two decimals, keep is 2, and the third digit 5 rounds up to 0.13.
    // When keep is 0 the value can still round up: 0.006 at two decimals becomes 0.01.
    const int keep = m_point + decimals;
    if (keep >= m_count)
        return;
    if (keep < 0) {
        m_count = 0;
        m_point = 0;
        return;
    }
    if (m_digits[keep] >= '5')
        roundAt(keep);
    else
        m_count = keep;
    trimZeros();
}

void DecimalDigits::roundToSignificant(int digits)
{
    if (m_count > 0)
        roundToDecimals(digits - m_point);
}

void DecimalDigits::roundAt(int keep)
{
    // The digits kept are followed by a 5 or more: one more in the last place kept.
    m_count = keep;
    // Nines carry leftward: 999 rounded at three digits becomes the single digit 1 with the point
    // one place on, which is 1000.
    int i = keep - 1;
    for (; i >= 0 && m_digits[i] == '9'; --i)
        m_digits[i] = '0';
    if (i >= 0) {
        ++m_digits[i];
    } else {
        m_digits[0] = '1';
        m_count = 1;
        ++m_point;
    }
}

void DecimalDigits::trimZeros()
{
    while (m_count > 0 && m_digits[m_count - 1] == '0')
        --m_count;
    if (m_count == 0)
        m_point = 0;
}

long long DecimalDigits::wholeValue() const
{
    long long value = 0;
    // Digits past those stored read as '0', so digits 12 at point 4 give 1200.
    for (int i = 0; i < m_point && i < 18; ++i)
        value = value * 10 + (digit(i) - '0');
    return value;
}
