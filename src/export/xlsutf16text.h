#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// A cell's text as an .xls workbook stores it: UTF-16 units, each written in one byte when every
// character is below U+0100. Decoded straight from UTF-8 into a buffer that is reused from cell
// to cell.
class XlsUtf16Text
{
public:
    // False when utf8 is not valid UTF-8 (the caller decodes it the slow way then).
    bool decode(QByteArrayView utf8);
    void assign(const QString& text);
    const std::vector<char16_t>& units() const { return m_units; }
    bool latin1() const { return m_latin1; }

private:
    void push(char32_t c)
    {
        if (c >= 0x10000) {
            m_units[m_count++] = QChar::highSurrogate(c);
            m_units[m_count++] = QChar::lowSurrogate(c);
            m_latin1 = false;
            return;
        }
        m_units[m_count++] = char16_t(c);
        m_latin1 = m_latin1 && c < 0x100;
    }

    std::vector<char16_t> m_units;
    size_t m_count = 0;
    bool m_latin1 = true;
};
