#include "settingstext.h"

#include "recordtext.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char16_t StrayBase = 0xDC00;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void appendEscape(QByteArray& out, unsigned code)
{
    out += "\\x";
    out += QByteArray::number(code, 16);
}

// One value's text: its stray bytes as escapes. QSettings reads every hex digit after "\x" into the
// escape, so hex digits straight after one are escaped too (as QSettings writes them itself).
void escapeValue(const char* p, const char* end, QByteArray& out)
{
    bool inEscape = false;
    while (p < end) {
        const int length = RecordText::characterLength(p, end);
        if (length == 0) {
            appendEscape(out, StrayBase + static_cast<unsigned char>(*p));
            inEscape = true;
            ++p;
        } else if (inEscape && isHexDigit(*p)) {
            appendEscape(out, static_cast<unsigned char>(*p));
            ++p;
        } else {
            out.append(p, length);
            inEscape = false;
            p += length;
        }
    }
}

bool isStray(QChar c)
{
    return c.unicode() >= StrayBase + 0x80 && c.unicode() <= StrayBase + 0xFF;
}

} // namespace

bool SettingsText::hasStrayBytes(const QByteArray& file)
{
    return !RecordText::isUtf8(file);
}

QByteArray SettingsText::escapeStrayBytes(const QByteArray& file)
{
    QByteArray out;
    out.reserve(file.size() + file.size() / 8);
    const char* p = file.constData();
    const char* const end = p + file.size();
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        lineEnd = lineEnd ? lineEnd + 1 : end;
        // Section names, comments and keys are the program's own ASCII; only values hold names and text.
        const char* equals = static_cast<const char*>(std::memchr(p, '=', size_t(lineEnd - p)));
        if (*p == '[' || *p == ';' || *p == '#' || !equals) {
            out.append(p, lineEnd - p);
        } else {
            out.append(p, equals + 1 - p);
            escapeValue(equals + 1, lineEnd, out);
        }
        p = lineEnd;
    }
    return out;
}

QByteArray SettingsText::bytesOf(const QString& value)
{
    QByteArray bytes;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A stray byte is a lone low surrogate: the low half of a pair follows its high half.
        if (!isStray(value[i]) || (i > 0 && value[i - 1].isHighSurrogate()))
            continue;
        bytes += QStringView(value).sliced(runStart, i - runStart).toUtf8();
        bytes += char(value[i].unicode() - StrayBase);
        runStart = i + 1;
    }
    bytes += QStringView(value).sliced(runStart).toUtf8();
    return bytes;
}

bool SettingsText::holdsStrayBytes(const QString& value)
{
    return std::any_of(value.begin(), value.end(), isStray);
}

QString SettingsText::textOf(const QString& value)
{
    return holdsStrayBytes(value) ? RecordText::decode(bytesOf(value)) : value;
}

QVariant SettingsText::valueFor(const QByteArray& bytes)
{
    if (RecordText::isUtf8(bytes))
        return QString::fromUtf8(bytes);
    return bytes;
}
