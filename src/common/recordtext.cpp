#include "recordtext.h"

#include "processorfeatures.h"

#include <QStringDecoder>

#ifdef TOLVANE_UTF8CHECK_SIMD
#include "utf8checksimd.h"
#endif

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    if (isUtf8(bytes))
        return bytes.toByteArray();
    QByteArray utf8;
    windows1252ToUtf8(bytes, &utf8);
    return utf8;
}

QString RecordText::decode(QByteArrayView bytes)
{
    if (!isUtf8(bytes))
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

bool RecordText::isUtf8(QByteArrayView bytes)
{
#ifdef TOLVANE_UTF8CHECK_SIMD
    static const int level = [] {
        const ProcessorFeatures& cpu = ProcessorFeatures::get();
        return cpu.avx512bw && cpu.avx512vl ? 2 : cpu.avx2 ? 1 : 0;
    }();
    if (level == 2)
        return Utf8CheckSimd::isUtf8Avx512(bytes.data(), size_t(bytes.size()));
    if (level == 1)
        return Utf8CheckSimd::isUtf8Avx2(bytes.data(), size_t(bytes.size()));
#endif
    return isUtf8Baseline(bytes);
}

bool RecordText::isUtf8Baseline(QByteArrayView bytes)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
#ifdef __SSE2__
    // Sixteen bytes at a time while they are ASCII and two-byte characters (the accented letters of
    // most European price lists); a block holding anything else is read character by character. Bytes
    // compare as signed: 0x80..0xBF are below 0xC0, the two-byte leads 0xC2..0xDF between 0xC1 and 0xE0.
    const auto below = [](__m128i v, char limit) { return _mm_cmplt_epi8(v, _mm_set1_epi8(limit)); };
    const auto above = [](__m128i v, char limit) { return _mm_cmpgt_epi8(v, _mm_set1_epi8(limit)); };
    unsigned carry = 0; // the block before ended with the lead of a two-byte character
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto high = unsigned(_mm_movemask_epi8(v));
        if (high == 0 && carry == 0) {
            p += 16;
            continue;
        }
        const auto continuation = unsigned(_mm_movemask_epi8(below(v, char(0xC0))));
        const auto lead = unsigned(_mm_movemask_epi8(_mm_and_si128(above(v, char(0xC1)), below(v, char(0xE0)))));
        if ((continuation | lead) == high) {
            // Every lead followed by one continuation byte, and no continuation byte without a lead.
            if ((((lead << 1) | carry) & 0xFFFF) != continuation)
                return false;
            carry = lead >> 15;
            p += 16;
            continue;
        }
        const char* const blockEnd = p + 16;
        p -= carry;
        while (p < blockEnd) {
            const int length = characterLength(p, end);
            if (length == 0)
                return false;
            p += length;
        }
        carry = 0;
    }
    p -= carry;
#endif
    while (p < end) {
        const int length = characterLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

int RecordText::characterLength(const char* p, const char* end)
{
    const auto lead = static_cast<unsigned char>(*p);
    int length = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80)
            return 0;
    }
    const auto second = static_cast<unsigned char>(p[1]);
    // Overlong forms, surrogates and code points past U+10FFFF are not characters.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
        return 0;
    return length;
}
