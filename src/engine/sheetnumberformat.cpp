/*
 * Reads a spreadsheet number-format code and renders numbers the way the sheet shows them. parse
 * walks the code's first section once, noting digit places, decimals, thousands commas, percent,
 * exponent, date, time, text parts and literal text, and picks a Kind from them. builtin parses
 * the code that builtinCode gives for a format id. format sends General and Text to generalText,
 * dates and times to formatDate, and numbers to formatNumber wrapped in the parsed prefix and
 * suffix.
 */
#include "sheetnumberformat.h"

#include <QDate>
#include <QString>

#include <cmath>

namespace {

// Formats whose code is known without the workbook stating it.
QStringView builtinCode(int id)
{
    // An id not listed here reads as General.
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

// A comma goes before each digit that has a multiple of three digits after it: 1234567 gives
// 1,234,567. The input must be digits only, which is why formatNumber passes the magnitude.
QByteArray withThousands(const QByteArray& digits)
{
    QByteArray out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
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
    // Date outranks time, exponent, digits and text, in that order; a code with none of these
    // keeps the kind the format was made with.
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
    // Dates and times return before the suffix is set, so none of their literal text is kept.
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
    // A whole number below 1e15 in magnitude prints as an integer, so 3.0 gives 3; everything else
    // gets up to 15 significant digits.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QByteArray::number(qint64(value));
    return QByteArray::number(value, 'g', 15);
}

QByteArray SheetNumberFormat::format(double value, bool date1904) const
{
    switch (m_kind) {
    case Kind::General:
    case Kind::Text:
        return generalText(value);
    case Kind::Date:
    case Kind::DateTime:
    case Kind::Time:
        return formatDate(value, date1904);
    case Kind::Number:
    case Kind::Scientific:
        break;
    }
    // A negative number's sign comes before the text that leads it: -$3.50.
    const QByteArray number = formatNumber(m_percent ? value * 100 : value);
    if (number.startsWith('-'))
        return '-' + m_prefix + number.mid(1) + m_suffix;
    return m_prefix + number + m_suffix;
}

QByteArray SheetNumberFormat::formatNumber(double value) const
{
    if (!std::isfinite(value))
        return generalText(value);
    // Scientific uses Qt's E format with the parsed decimals: 12345 under 0.00E+00 gives 1.23E+04.
    if (m_kind == Kind::Scientific)
        return QByteArray::number(value, 'E', m_decimals);
    QByteArray text = QByteArray::number(std::fabs(value), 'f', m_decimals);
    // The sign is judged from the rounded text, so -0.001 with two decimals shows 0.00, not -0.00.
    const bool negative = value < 0 && text.count('0') + text.count('.') != text.size();
    if (m_thousands) {
        const qsizetype point = text.indexOf('.');
        const QByteArray whole = point < 0 ? text : text.left(point);
        text = withThousands(whole) + (point < 0 ? QByteArray() : text.mid(point));
    }
    return negative ? '-' + text : text;
}

QByteArray SheetNumberFormat::formatDate(double serial, bool date1904) const
{
    // A serial outside this range is shown as a plain number.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return generalText(serial);
    // Day 0 is 1899-12-31 and the 1900 system counts a 29 February 1900 that never was.
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    // Rounding the fraction can reach a whole day, which carries over: 0.9999999 gives the next
    // day at 00:00:00.
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Below 61 the 1900 system adds one day: serial 1 is the base plus 2 days, 1900-01-01, and
    // serials 60 and 61 both give 1900-03-01.
    const QDate date = base.addDays(!date1904 && days < 61 ? days + 1 : days);
    const QByteArray time = QStringLiteral("%1:%2:%3")
                                .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                                .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                .toLatin1();
    if (m_kind == Kind::Time)
        return time;
    const QByteArray day = date.toString(Qt::ISODate).toLatin1();
    // A DateTime joins the date and the time with one space: 61.75 gives 1900-03-01 18:00:00.
    return m_kind == Kind::DateTime ? day + ' ' + time : day;
}
