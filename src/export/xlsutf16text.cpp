/*
 * Fills the reused unit buffer in one of two ways: by decoding UTF-8 by hand, or by copying a
 * QString's UTF-16. Both keep track of whether every unit fits in one byte.
 */
#include "xlsutf16text.h"

bool XlsUtf16Text::decode(QByteArrayView utf8)
{
    // Never more units than bytes.
    m_units.resize(size_t(utf8.size()));
    m_count = 0;
    m_latin1 = true;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char b = *p;
        char32_t c = 0;
        int more = 0;
        if (b < 0x80) {
            c = b;
        } else if (b >= 0xC2 && b < 0xE0) {
            c = b & 0x1F;
            more = 1;
        } else if (b >= 0xE0 && b < 0xF0) {
            c = b & 0x0F;
            more = 2;
        } else if (b >= 0xF0 && b < 0xF5) {
            c = b & 0x07;
            more = 3;
        } else {
            return false;
        }
        // A sequence cut short by the end of the text fails.
        if (end - p < more + 1)
            return false;
        for (int k = 1; k <= more; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[k] & 0x3F);
        }
        p += more + 1;
        push(c);
    }
    // Shrinks the buffer to the units actually written. For example, "é" (C3 A9) gives the single
    // unit 0x00E9 and stays Latin-1.
    m_units.resize(m_count);
    return true;
}

void XlsUtf16Text::assign(const QString& text)
{
    m_units.assign(text.utf16(), text.utf16() + text.size());
    m_latin1 = true;
    for (const char16_t u : m_units)
        m_latin1 = m_latin1 && u < 0x100;
}
