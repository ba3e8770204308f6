#include "recordtext.h"

#include <QStringDecoder>

namespace {

// 0x80..0x9F; the five bytes Windows-1252 leaves undefined keep their C1 control.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t RecordText::windows1252Char(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return HighControls[byte - 0x80];
    return char16_t(byte);
}

QString RecordText::decodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(windows1252Char(static_cast<unsigned char>(bytes[i])));
    return text;
}

void RecordText::windows1252ToUtf8(QByteArrayView bytes, QByteArray* utf8)
{
    // Every character of the code page is below U+2200: at most three UTF-8 bytes.
    utf8->resize(bytes.size() * 3);
    char* out = utf8->data();
    for (const char byte : bytes) {
        const char16_t c = windows1252Char(static_cast<unsigned char>(byte));
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    utf8->truncate(out - utf8->constData());
}

QByteArray RecordText::toUtf8(QByteArrayView bytes)
{
    if (bytes.isValidUtf8())
        return bytes.toByteArray();
    QByteArray utf8;
    windows1252ToUtf8(bytes, &utf8);
    return utf8;
}

QString RecordText::decode(QByteArrayView bytes)
{
    if (!bytes.isValidUtf8())
        return decodeWindows1252(bytes);
    // QString::fromUtf8 drops a leading byte order mark; the record's text must keep it.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

bool RecordText::encodeWindows1252(QStringView text, QByteArray* bytes)
{
    bytes->resize(text.size());
    char* out = bytes->data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            out[i] = char(c);
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32 && found < 0; ++k) {
            if (HighControls[k] == c)
                found = k;
        }
        if (found < 0)
            return false;
        out[i] = char(0x80 + found);
    }
    return true;
}
