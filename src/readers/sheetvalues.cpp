#include "sheetvalues.h"

#include <QString>

#include <charconv>
#include <limits>
#include <system_error>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of an escape "_xHHHH_" at text[at]; -1 when none begins there.
int escapeAt(const char* text, qsizetype size, qsizetype at)
{
    if (size - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return -1;
    int unit = 0;
    for (qsizetype i = at + 2; i < at + 6; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

// Writes the character as UTF-8 at out; the bytes written.
qsizetype putUtf8(char* out, char32_t c)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

bool isHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

void SheetValues::decodeEscapes(QByteArray& text, qsizetype from)
{
    qsizetype read = text.indexOf("_x", from);
    if (read < 0)
        return;
    // An escape of 7 bytes gives at most 3, a pair of 14 at most 4: what is written never
    // overtakes what is still to be read.
    char* data = text.data();
    const qsizetype size = text.size();
    qsizetype write = read;
    while (read < size) {
        const int unit = data[read] == '_' ? escapeAt(data, size, read) : -1;
        if (unit < 0) {
            data[write++] = data[read++];
            continue;
        }
        read += 7;
        char32_t c = char32_t(unit);
        if (isHighSurrogate(unit)) {
            const int low = escapeAt(data, size, read);
            if (isLowSurrogate(low)) {
                c = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
                read += 7;
            } else {
                c = 0xFFFD;
            }
        } else if (isLowSurrogate(unit)) {
            c = 0xFFFD;
        }
        write += putUtf8(data + write, c);
    }
    text.truncate(write);
}

double SheetValues::numberOf(QByteArrayView value, bool* ok)
{
    // Nearly every value: -?digits(.digits)?, which both readings take alike and round alike (to
    // the nearest double), and std::from_chars reads without Qt's locale machinery. Anything else
    // (spaces, "NaN", "Inf" in any case) goes through QString, whose reading of those differs from
    // the bytes' one.
    if (value.size() <= 24) {
        const char* c = value.begin();
        const char* end = value.end();
        c += c != end && *c == '-';
        const char* digits = c;
        while (c != end && *c >= '0' && *c <= '9')
            ++c;
        bool plain = c != digits;
        if (plain && c != end && *c == '.') {
            const char* decimals = ++c;
            while (c != end && *c >= '0' && *c <= '9')
                ++c;
            plain = c != decimals;
        }
        double number = 0;
        if (plain && c == end && std::from_chars(value.begin(), end, number).ec == std::errc()) {
            *ok = true;
            return number;
        }
    }
    for (const char c : value) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return QString::fromUtf8(value).toDouble(ok);
    }
    return value.toDouble(ok);
}

qint64 SheetValues::integerOf(QByteArrayView text, bool* ok)
{
    // Up to 18 digits, read here; anything else (a sign, a space, more digits) as Qt reads it. The
    // first byte that is not a digit ends the reading before it is ever multiplied in.
    if (!text.isEmpty() && text.size() <= 18) {
        qint64 number = 0;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return text.toLongLong(ok);
            number = number * 10 + (c - '0');
        }
        if (ok)
            *ok = true;
        return number;
    }
    return text.toLongLong(ok);
}

int SheetValues::smallIntegerOf(QByteArrayView text)
{
    return text.size() <= 9 && !text.isEmpty() ? int(integerOf(text)) : text.toInt();
}

qint64 SheetValues::countOf(QByteArrayView text)
{
    while (!text.isEmpty() && isXmlSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isXmlSpace(text.back()))
        text.chop(1);
    if (text.isEmpty())
        return -1;
    qint64 number = 0;
    bool overflow = false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        const int digit = c - '0';
        overflow = overflow || number > (std::numeric_limits<qint64>::max() - digit) / 10;
        if (!overflow)
            number = number * 10 + digit;
    }
    return overflow ? Overflow : number;
}
