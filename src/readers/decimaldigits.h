#pragma once

// A number's magnitude as the office suites see it before they format it: the shortest decimal text
// that reads back as the number, cut to at most 15 significant digits. Rounding happens on these
// digits, half away from zero, so 2.675 shows as 2.68 at two places although its binary value lies
// just below. Held in a fixed buffer: a sheet makes one for nearly every cell.
class DecimalDigits final
{
public:
    static constexpr int MaxDigits = 15;

    // magnitude: finite and not negative.
    explicit DecimalDigits(double magnitude);
    // The same from the number's shortest fixed text (digits and a point, no sign), which the
    // caller has at hand already.
    DecimalDigits(const char* fixed, const char* end);

    bool isZero() const { return m_count == 0; }
    // How many digits stand before the decimal point (may be 0 or negative for 0.00x).
    int pointPosition() const { return m_point; }
    // Digits of the whole part (at least 0 of them: none for a number below 1).
    int wholeDigits() const { return m_point > 0 ? m_point : 0; }
    // The index-th digit of the whole part, counted from its left.
    char wholeDigit(int index) const { return digit(index); }
    // The place-th digit after the decimal point (1 for tenths).
    char decimalDigit(int place) const { return digit(m_point + place - 1); }
    // The exponent of the first significant digit (0 for 1 to 9.99, -1 for 0.1 to 0.999).
    int exponent() const { return m_point - 1; }
    // How many decimals the number has (0 for a whole number).
    int decimals() const { return m_count > m_point ? m_count - m_point : 0; }

    // Multiplies by 10^places (percent, thousands scaling, a scientific mantissa).
    void shift(int places);
    void roundToDecimals(int decimals);
    void roundToSignificant(int digits);
    // The whole number the digits make, for values below 2^53 (fractions, elapsed seconds).
    long long wholeValue() const;

private:
    char digit(int index) const { return index >= 0 && index < m_count ? m_digits[index] : '0'; }
    // Keeps the first keep digits, rounding half up on the next one.
    void roundAt(int keep);
    void trimZeros();
    // Takes count digits (the first not zero) of a value 0.<digits> * 10^point.
    void take(const char* digits, int count, int point);

    char m_digits[MaxDigits + 10] = {};
    int m_count = 0; // significant digits, no leading or trailing zeros
    int m_point = 0; // the value is 0.<digits> * 10^m_point
};
