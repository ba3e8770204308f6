#pragma once

#include "formattoken.h"

#include <QByteArray>

class DecimalDigits;

#include <vector>

// One section of a number format (the part for positive numbers, negative numbers, zero or text,
// or for the numbers its condition picks): its tokens in order and what they ask of the number.
// Writes a number's magnitude by them; the sign is the caller's (SheetNumberFormat).
class NumberFormatSection final
{
public:
    enum class Kind : quint8
    {
        Literal, // text only (also an empty section): the number does not show
        General,
        Number,
        Scientific,
        Fraction,
        DateTime,
    };
    enum class Condition : quint8
    {
        None,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        Equal,
        NotEqual,
    };

    // Building, for the format code parser.
    void addLiteral(QByteArrayView text);
    void addToken(const FormatToken& token);
    void addShift(int places) { m_shift += places; }
    void setThousands() { m_thousands = true; }
    void setCondition(Condition condition, double limit);
    void setHasText() { m_hasText = true; }
    std::vector<FormatToken>& tokens() { return m_tokens; }
    // Settles the kind and the counts once all tokens are in.
    void finish();

    Kind kind() const { return m_kind; }
    const std::vector<FormatToken>& tokens() const { return m_tokens; }
    const QByteArray& text() const { return m_text; }
    Condition condition() const { return m_condition; }
    bool meetsCondition(double value) const;
    // A section for negative numbers by its condition ([<0]), which shows them without a sign.
    bool isNegativeByCondition() const;
    // A section for text ('@'): a number shows as General.
    bool isTextOnly() const { return m_hasText; }
    // What a date and time section shows, settled once: the decimals of its seconds, whether it
    // has a date, a time of day, an elapsed time, AM/PM.
    int secondDecimals() const { return m_secondDecimals; }
    bool hasDate() const { return m_hasDate; }
    bool hasTime() const { return m_hasTime; }
    bool hasElapsed() const { return m_hasElapsed; }
    bool hasAmPm() const { return m_hasAmPm; }

    // Appends magnitude (not negative) as the section shows it, and tells whether what it shows
    // of the number is zero (so no minus goes before it).
    void appendNumber(double magnitude, QByteArray& out, bool& shownZero) const;
    void appendLiteral(const FormatToken& token, QByteArray& out) const;

private:
    struct Fraction
    {
        long long numerator = 0;
        long long denominator = 1;
        bool blank = false; // no fraction to show: its places are blanks
    };

    void appendFixed(double magnitude, QByteArray& out, bool& shownZero) const;
    // The common layout (text, #,##0.00, text), written straight from the shortest decimal text
    // when it has no more decimals than shown, else from its rounded digits.
    void appendPlain(double magnitude, QByteArray& out, bool& shownZero) const;
    void appendPlainDigits(const DecimalDigits& digits, QByteArray& out, bool& shownZero) const;
    void settlePlain();
    void appendScientific(double magnitude, QByteArray& out, bool& shownZero) const;
    void appendFraction(double magnitude, QByteArray& out, bool& shownZero) const;
    void appendGeneral(double magnitude, QByteArray& out) const;
    // The tokens written with these digits: whole part, decimals (exactly m_decimals of them),
    // the exponent when scientific, the fraction when one.
    void appendDigits(const char* whole, int wholeCount, const char* decimals, int exponent,
                      const Fraction* fraction, QByteArray& out) const;

    QByteArray m_text;
    std::vector<FormatToken> m_tokens;
    Kind m_kind = Kind::Literal;
    Condition m_condition = Condition::None;
    double m_limit = 0;
    int m_shift = 0; // powers of ten: +2 for a percent, -3 for each scaling comma
    int m_wholePlaces = 0;
    int m_decimals = 0;
    int m_numeratorPlaces = 0;
    int m_denominatorPlaces = 0; // 0 with a fixed denominator
    int m_fixedDenominator = 0;
    bool m_thousands = false;
    bool m_hasText = false;
    bool m_plain = false; // literals, whole placeholders #..#0..0, the point, decimals 0..0, literals
    int m_plainStart = 0; // the first token that is not a literal
    int m_plainEnd = 0;   // the first literal after the digits
    int m_wholeZeros = 0; // how many whole digits show at least
    int m_secondDecimals = 0;
    bool m_hasDate = false;
    bool m_hasTime = false;
    bool m_hasElapsed = false;
    bool m_hasAmPm = false;
};
