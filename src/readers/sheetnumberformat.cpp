#include "sheetnumberformat.h"

#include <QDate>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Formats whose code is known without the workbook stating it.
QStringView builtinCode(int id)
{
    switch (id) {
    case 1:
        return u"0";
    case 2:
        return u"0.00";
    case 3:
        return u"#,##0";
    case 4:
        return u"#,##0.00";
    case 9:
        return u"0%";
    case 10:
        return u"0.00%";
    case 11:
        return u"0.00E+00";
    case 14:
    case 15:
    case 16:
    case 17:
        return u"yyyy-mm-dd";
    case 18:
    case 19:
    case 20:
    case 21:
    case 45:
    case 46:
    case 47:
        return u"hh:mm:ss";
    case 22:
        return u"yyyy-mm-dd hh:mm";
    case 37:
    case 38:
        return u"#,##0";
    case 39:
    case 40:
        return u"#,##0.00";
    case 48:
        return u"##0.0E+0";
    case 49:
        return u"@";
    default:
        return u"General";
    }
}

// Appends value (not negative) with exactly decimals decimals, as QByteArray::number(value, 'f',
// decimals) writes it. When the shortest text that reads back as value has no more decimals than
// that, padding it with zeros is the rounding (value is then closer to it than to any other number
// of those decimals), and std::to_chars writes it far faster; otherwise Qt writes it.
void appendFixed(double value, int decimals, QByteArray& out)
{
    static constexpr double Limits[] = {1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8,
                                        1e7,  1e6,  1e5,  1e4,  1e3,  1e2,  1e1, 1e0};
    if (decimals >= 0 && decimals <= 15 && value < Limits[decimals]) {
        char digits[32];
        const std::to_chars_result written =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
        if (written.ec == std::errc()) {
            const char* point = std::find(digits, written.ptr, '.');
            const int has = point == written.ptr ? 0 : int(written.ptr - point - 1);
            if (has <= decimals) {
                out.append(digits, written.ptr - digits);
                if (decimals > 0) {
                    if (has == 0)
                        out.append('.');
                    out.append(decimals - has, '0');
                }
                return;
            }
        }
    }
    out.append(QByteArray::number(value, 'f', decimals));
}

// Puts a comma between each three digits of the whole part of the number from start on.
void groupThousands(QByteArray& out, qsizetype start)
{
    qsizetype end = out.indexOf('.', start);
    if (end < 0)
        end = out.size();
    const qsizetype n = end - start;
    if (n <= 3)
        return;
    const qsizetype commas = (n - 1) / 3;
    const qsizetype oldSize = out.size();
    out.resize(oldSize + commas);
    char* data = out.data();
    std::copy_backward(data + end, data + oldSize, data + oldSize + commas); // the decimals
    char* to = data + end + commas;
    for (qsizetype i = n - 1, run = 0; i >= 0; --i) {
        *--to = data[start + i];
        if (++run == 3 && i > 0) {
            *--to = ',';
            run = 0;
        }
    }
}

void appendTwoDigits(QByteArray& out, qint64 value)
{
    out.append(char('0' + value / 10 % 10));
    out.append(char('0' + value % 10));
}

} // namespace

SheetNumberFormat SheetNumberFormat::builtin(int id)
{
    return parse(builtinCode(id));
}

SheetNumberFormat SheetNumberFormat::parse(QStringView code)
{
    SheetNumberFormat format;
    // Only the first section (positive numbers) is taken; a negative number keeps its sign.
    bool quoted = false;
    bool afterPoint = false;
    bool sawDigit = false, sawDate = false, sawTime = false, sawText = false, sawExponent = false;
    QString literal;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else
                literal += c;
            continue;
        }
        const char16_t u = c.toLower().unicode();
        if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            break;
        } else if (c == u'\\' && i + 1 < code.size()) {
            literal += code[++i];
        } else if (c == u'_' || c == u'*') {
            ++i; // a space the width of the next character, or a fill: nothing in a catalog line
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            const QStringView inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1);
            if (inside.startsWith(u'$'))
                literal += inside.mid(1).left(inside.indexOf(u'-') < 0 ? -1 : inside.indexOf(u'-') - 1);
            else if (inside.startsWith(u'h', Qt::CaseInsensitive) ||
                     inside.startsWith(u's', Qt::CaseInsensitive))
                sawTime = true;
            i = end < 0 ? code.size() : end;
        } else if (u == u'0' || u == u'#' || u == u'?') {
            sawDigit = true;
            if (afterPoint)
                ++format.m_decimals;
        } else if (u == u'.' && !sawDate) {
            afterPoint = true;
        } else if (u == u',' && sawDigit && !afterPoint) {
            format.m_thousands = true;
        } else if (u == u'%') {
            format.m_percent = true;
            literal += c;
        } else if (u == u'e' && sawDigit) {
            sawExponent = true;
            while (i + 1 < code.size() && QStringView(u"+-0#").contains(code[i + 1]))
                ++i;
        } else if (u == u'y' || u == u'd' || (u == u'm' && !sawTime)) {
            sawDate = true;
        } else if (u == u'h' || u == u's' || (u == u'm' && sawTime)) {
            sawTime = true;
        } else if (u == u'@') {
            sawText = true;
        } else if (code.mid(i).startsWith(u"General", Qt::CaseInsensitive)) {
            i += 6;
        } else if (u == u'a' && (code.mid(i).startsWith(u"AM/PM", Qt::CaseInsensitive))) {
            i += 4;
        } else {
            literal += c;
            continue;
        }
        // Text before the first placeholder leads the number, text after it follows.
        if (!literal.isEmpty() && (sawDigit || sawDate || sawTime) && format.m_prefix.isEmpty() &&
            format.m_suffix.isEmpty() && u != u'%') {
            format.m_prefix = literal.toUtf8();
            literal.clear();
        }
    }
    if (sawDate)
        format.m_kind = sawTime ? Kind::DateTime : Kind::Date;
    else if (sawTime)
        format.m_kind = Kind::Time;
    else if (sawExponent)
        format.m_kind = Kind::Scientific;
    else if (sawDigit)
        format.m_kind = Kind::Number;
    else if (sawText)
        format.m_kind = Kind::Text;
    if (format.m_kind == Kind::Date || format.m_kind == Kind::DateTime || format.m_kind == Kind::Time) {
        format.m_prefix.clear(); // separators of a date are the ISO ones
        return format;
    }
    format.m_suffix = literal.toUtf8();
    if (format.m_kind == Kind::General || format.m_kind == Kind::Text)
        format.m_prefix.clear(), format.m_suffix.clear();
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
    char digits[32];
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, qint64(value));
        out.append(digits, written.ptr - digits);
        return;
    }
    // Between 0.001 and 1e14 the General text is the number's fixed notation, to 15 significant
    // digits: the shortest text that reads back as the number is that whenever it has no more.
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-3 && magnitude < 1e14) {
        const std::to_chars_result written =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
        if (written.ec == std::errc()) {
            int significant = 0;
            bool leading = true;
            for (const char* c = digits; c != written.ptr; ++c) {
                if (*c < '0' || *c > '9' || (leading && *c == '0'))
                    continue;
                leading = false;
                ++significant;
            }
            if (significant <= 15) {
                out.append(digits, written.ptr - digits);
                return;
            }
        }
    }
    out.append(QByteArray::number(value, 'g', 15));
}

QByteArray SheetNumberFormat::format(double value, bool date1904) const
{
    QByteArray text;
    formatTo(value, date1904, text);
    return text;
}

void SheetNumberFormat::formatTo(double value, bool date1904, QByteArray& out) const
{
    out.truncate(0); // keeps its room, where clear() would free it
    switch (m_kind) {
    case Kind::General:
    case Kind::Text:
        appendGeneralText(value, out);
        return;
    case Kind::Date:
    case Kind::DateTime:
    case Kind::Time:
        appendDate(value, date1904, out);
        return;
    case Kind::Number:
    case Kind::Scientific:
        break;
    }
    out.append(m_prefix);
    const qsizetype start = out.size();
    appendNumber(m_percent ? value * 100 : value, out);
    // A negative number's sign comes before the text that leads it: -$3.50.
    if (start > 0 && out.size() > start && out[start] == '-') {
        out.remove(start, 1);
        out.prepend('-');
    }
    out.append(m_suffix);
}

void SheetNumberFormat::appendNumber(double value, QByteArray& out) const
{
    if (!std::isfinite(value)) {
        appendGeneralText(value, out);
        return;
    }
    if (m_kind == Kind::Scientific) {
        out.append(QByteArray::number(value, 'E', m_decimals));
        return;
    }
    const qsizetype start = out.size();
    appendFixed(std::fabs(value), m_decimals, out);
    // No minus before a number that shows as nothing but zeros.
    const bool negative = value < 0 && std::any_of(out.cbegin() + start, out.cend(),
                                                   [](char c) { return c != '0' && c != '.'; });
    if (m_thousands)
        groupThousands(out, start);
    if (negative)
        out.insert(start, '-');
}

void SheetNumberFormat::appendDate(double serial, bool date1904, QByteArray& out) const
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) {
        appendGeneralText(serial, out);
        return;
    }
    // Day 0 is 1899-12-31 and the 1900 system counts a 29 February 1900 that never was.
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    if (m_kind != Kind::Time) {
        const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        const QDate date = base.addDays(!date1904 && days < 61 ? days + 1 : days);
        // Past 9999 the ISO form of a date is nothing.
        if (date.year() <= 9999) {
            int year = 0, month = 0, day = 0;
            date.getDate(&year, &month, &day);
            appendTwoDigits(out, year / 100);
            appendTwoDigits(out, year % 100);
            out.append('-');
            appendTwoDigits(out, month);
            out.append('-');
            appendTwoDigits(out, day);
        }
        if (m_kind == Kind::Date)
            return;
        out.append(' ');
    }
    appendTwoDigits(out, seconds / 3600);
    out.append(':');
    appendTwoDigits(out, seconds / 60 % 60);
    out.append(':');
    appendTwoDigits(out, seconds % 60);
}
