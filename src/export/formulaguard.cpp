#include "formulaguard.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool plainNumber(QByteArrayView text)
{
    if (text.isEmpty() || !isDigit(text.front()) || !isDigit(text.back()))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A separator stands between two digits: "1,234.50", never "1..2".
        if (!isDigit(c) && !((c == '.' || c == ',') && isDigit(text[i + 1])))
            return false;
    }
    return true;
}

// What a spreadsheet skips before it looks for a formula: LibreOffice Calc drops blanks and
// every other control character at the start of a cell it imports, and the noncharacters U+FFFE
// and U+FFFF (EF BF BE, EF BF BF in UTF-8) with them.
QByteArrayView skipIgnored(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20) {
            ++i;
        } else if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            i += 3;
        } else {
            break;
        }
    }
    return text.sliced(i);
}

} // namespace

bool FormulaGuard::needed(QByteArrayView cell)
{
    const QByteArrayView text = skipIgnored(cell);
    if (text.isEmpty())
        return false;
    switch (text.front()) {
    case '=':
        return true;
    case '+':
    case '-':
    case '@':
        // A sign alone is text to every spreadsheet.
        return text.size() > 1 && !plainNumber(text.sliced(1));
    default:
        return false;
    }
}
