/*
 * Turns a number format code into sections and writes a double through them as cell text.
 * builtinCode maps a numFmtId to its code; builtin and parse turn a code into sections. formatTo
 * uses sectionFor to pick a section, then hands the value to DateTimeText, to the section's own
 * number writer, or to appendGeneralText. General text is also the fallback whenever no section
 * can write the value: there are no sections, the value is not finite, no condition holds, or the
 * date text fails.
 */
#include "sheetnumberformat.h"

#include "datetimetext.h"
#include "decimaldigits.h"
#include "formatcodeparser.h"

#include <charconv>
#include <cmath>

QStringView SheetNumberFormat::builtinCode(int id)
{
    // As LibreOffice and Excel show them for en-US; the ids 27 to 36 and 50 to 58 are East Asian
    // dates and times, which show as the short date or the time.
    switch (id) {
    // Id 0 and every id not listed fall to the default and return "General".
    case 1:
        return u"0";
    case 2:
        return u"0.00";
    case 3:
        return u"#,##0";
    case 4:
        return u"#,##0.00";
    case 5:
        return u"\"$\"#,##0_);(\"$\"#,##0)";
    case 6:
        return u"\"$\"#,##0_);[Red](\"$\"#,##0)";
    case 7:
        return u"\"$\"#,##0.00_);(\"$\"#,##0.00)";
    case 8:
        return u"\"$\"#,##0.00_);[Red](\"$\"#,##0.00)";
    case 9:
        return u"0%";
    case 10:
        return u"0.00%";
    case 11:
        return u"0.00E+00";
    case 12:
        return u"# ?/?";
    case 13:
        return u"# ?\?/?\?";
    case 14:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 36:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
        return u"m/d/yyyy";
    case 15:
        return u"d-mmm-yy";
    case 16:
        return u"d-mmm";
    case 17:
        return u"mmm-yy";
    case 18:
        return u"h:mm AM/PM";
    case 19:
        return u"h:mm:ss AM/PM";
    case 20:
        return u"h:mm";
    case 21:
    case 32:
    case 33:
    case 34:
    case 35:
        return u"h:mm:ss";
    case 22:
        return u"m/d/yyyy h:mm";
    case 37:
        return u"#,##0_);(#,##0)";
    case 38:
        return u"#,##0_);[Red](#,##0)";
    case 39:
        return u"#,##0.00_);(#,##0.00)";
    case 40:
        return u"#,##0.00_);[Red](#,##0.00)";
    case 41:
        return u"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)";
    case 42:
        return u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)";
    case 43:
        return u"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)";
    case 44:
        return u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)";
    case 45:
        return u"mm:ss";
    case 46:
        return u"[h]:mm:ss";
    case 47:
        return u"mm:ss.0";
    case 48:
        return u"##0.0E+0";
    case 49:
        return u"@";
    default:
        return u"General";
    }
}

SheetNumberFormat SheetNumberFormat::builtin(int id)
{
    return parse(builtinCode(id));
}

SheetNumberFormat SheetNumberFormat::parse(QStringView code)
{
    SheetNumberFormat format;
    // "General" in any letter case, with surrounding spaces, or an empty code leaves no sections,
    // so formatTo writes General text.
    if (code.trimmed().compare(QLatin1String("General"), Qt::CaseInsensitive) != 0 && !code.isEmpty())
        format.m_sections = FormatCodeParser::parse(code);
    return format;
}

QByteArray SheetNumberFormat::generalText(double value)
{
    QByteArray text;
    appendGeneralText(value, text);
    return text;
}

void SheetNumberFormat::appendGeneralText(double value, QByteArray& out)
{
    char digits[40];
    // Whole numbers up to 1e15 in magnitude fit a qint64 and are written as integers, so 42.0
    // gives "42" and -3.0 gives "-3".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) <= 1e15) {
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, qint64(value));
        out.append(digits, written.ptr - digits);
        return;
    }
    // In the fixed range, the shortest text that reads back as the number is the General text
    // whenever it has no more than 15 significant digits.
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-5 && magnitude < 1e15) {
        const std::to_chars_result written =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
        if (written.ec == std::errc()) {
            int significant = 0;
            bool leading = true;
            // Signs, the point and leading zeros are skipped: "0.00012" counts 2 significant
            // digits, while 0.1 + 0.2, whose shortest text is "0.30000000000000004", counts 17 and
            // goes on to DecimalDigits.
            for (const char* c = digits; c != written.ptr; ++c) {
                if (*c < '0' || *c > '9' || (leading && *c == '0'))
                    continue;
                leading = false;
                ++significant;
            }
            if (significant <= DecimalDigits::MaxDigits) {
                out.append(digits, written.ptr - digits);
                return;
            }
        }
    }
    // NaN and the infinities fail both earlier tests (NaN compares false, and infinity is not
    // below 1e15), so they arrive here.
    if (!std::isfinite(value)) {
        out.append(std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf");
        return;
    }
    const DecimalDigits decimal(magnitude);
    // A magnitude whose digits hold nothing but zero is written as a bare 0, without a minus.
    if (decimal.isZero()) {
        out.append('0');
        return;
    }
    if (value < 0)
        out.append('-');
    const int exponent = decimal.exponent();
    if (exponent >= -5 && exponent < 15) {
        for (int i = 0; i < decimal.wholeDigits(); ++i)
            out.append(decimal.wholeDigit(i));
        // With no whole digits, as for a magnitude below 1, a 0 goes before the point.
        if (decimal.wholeDigits() == 0)
            out.append('0');
        if (decimal.decimals() > 0) {
            out.append('.');
            for (int place = 1; place <= decimal.decimals(); ++place)
                out.append(decimal.decimalDigit(place));
        }
        return;
    }
    // Scientific: the digits as d.ddd, E, the exponent's sign and at least two digits.
    DecimalDigits mantissa = decimal;
    // The point moves until one whole digit is left: for 1.5e20 the exponent is 20, the mantissa
    // is 1.5, and the text is "1.5E+20".
    mantissa.shift(-exponent);
    out.append(mantissa.wholeDigit(0));
    if (mantissa.decimals() > 0) {
        out.append('.');
        for (int place = 1; place <= mantissa.decimals(); ++place)
            out.append(mantissa.decimalDigit(place));
    }
    out.append(exponent < 0 ? "E-" : "E+");
    const int size = exponent < 0 ? -exponent : exponent;
    // A one-digit exponent is padded, so 1e-7 ends "E-07"; three digits stay as they are, as in
    // "E+300".
    if (size < 10)
        out.append('0');
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, size);
    out.append(digits, written.ptr - digits);
}

QByteArray SheetNumberFormat::format(double value, bool date1904) const
{
    QByteArray text;
    formatTo(value, date1904, text);
    return text;
}

int SheetNumberFormat::sectionFor(double value) const
{
    // Only the first three sections are chosen by value; m_sections must not be empty, which
    // formatTo checks before calling.
    const int count = int(m_sections.size() < 3 ? m_sections.size() : 3);
    const bool first = m_sections[0].condition() != NumberFormatSection::Condition::None;
    const bool second = count > 1 && m_sections[1].condition() != NumberFormatSection::Condition::None;
    if (!first && !second) {
        // Without conditions, one section takes every value; two take zero and positive, then
        // negative; three take positive, negative and zero, so -2 under "0;(0)" picks index 1.
        if (count == 1)
            return 0;
        if (count == 2)
            return value >= 0 ? 0 : 1;
        return value > 0 ? 0 : value < 0 ? 1 : 2;
    }
    // Conditions: the first section whose condition holds; a section without one takes the rest.
    if (m_sections[0].meetsCondition(value))
        return 0;
    if (count > 1 && m_sections[1].meetsCondition(value))
        return 1;
    // With one or two sections and no condition holding, -1 is returned, and the value is shown as
    // General.
    return count > 2 ? 2 : -1;
}

void SheetNumberFormat::formatTo(double value, bool date1904, QByteArray& out) const
{
    out.truncate(0); // keeps its room, where clear() would free it
    // Infinities and NaN never reach a section.
    if (m_sections.empty() || !std::isfinite(value)) {
        appendGeneralText(value, out);
        return;
    }
    const int index = sectionFor(value);
    if (index < 0) {
        appendGeneralText(value, out);
        return;
    }
    const NumberFormatSection& section = m_sections[size_t(index)];
    // Only the first section writes a minus of its own; the others show the number as they say,
    // and so does a first section meant for negative numbers ([<0]).
    const bool signs = index == 0 && !section.isNegativeByCondition();
    const double shown = signs ? value : std::fabs(value);
    // A text-only section shows General text of shown: -5 in a first section of "@" gives "-5",
    // while in a later section it gives "5".
    if (section.isTextOnly()) {
        appendGeneralText(shown, out);
        return;
    }
    if (section.kind() == NumberFormatSection::Kind::DateTime) {
        // When DateTimeText cannot write the value, whatever it had appended is dropped, and
        // General text of the signed value is written in its place.
        if (!DateTimeText::append(section, shown, date1904, out)) {
            out.truncate(0);
            appendGeneralText(value, out);
        }
        return;
    }
    bool shownZero = true;
    // The section writes the magnitude. The minus is added only when this is the signed first
    // section and appendNumber has cleared shownZero.
    section.appendNumber(std::fabs(value), out, shownZero);
    if (signs && value < 0 && !shownZero)
        out.prepend('-');
}
