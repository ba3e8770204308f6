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

} // namespace

bool FormulaGuard::needed(QByteArrayView text)
{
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
