#pragma once

#include <QByteArrayView>

#include <cstring>

// What a keyword's expression is made of once translated: plain bytes, the characters below escaped
// with a backslash so they stand for themselves, "." for one character and "(?:.*)" for any run (a
// group that captures nothing, so the groups of a synonym beside the keyword are the synonym's own).
// The keyword translation writes it; the block search and the prefilter recognise it.
namespace KeywordSyntax {

inline constexpr char EscapedCharacters[] = "$()+,-.:<>[]^{|}";
// Characters with a meaning of their own in an expression, outside a class.
inline constexpr char Operators[] = "\\^$.[]|()?*+{}";
inline constexpr QByteArrayView AnyRun = "(?:.*)";

inline bool isEscaped(char c)
{
    return c != '\0' && std::strchr(EscapedCharacters, c) != nullptr;
}

// A byte that stands for itself in an expression and can be searched for in a block of lines.
inline bool isPlainByte(char c)
{
    return c != '\r' && c != '\n' && (c == '\0' || std::strchr(Operators, c) == nullptr);
}

// True when the expression is ASCII text alone (plain and escaped bytes, "|" between alternatives):
// then it matches a record's bytes exactly where it matches the record's text, whether the record
// is UTF-8 or Windows-1252 (those bytes are themselves in either, no other character folds to an
// ASCII one of them; without regard to case, k and s are left out: the Kelvin sign and the long s
// fold to them, and their UTF-8 bytes may stand inside a Windows-1252 record). Any other expression
// must be given the text.
inline bool isByteNeutral(QByteArrayView expression, bool caseless)
{
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const char c = expression[i];
        if (caseless && (c == 'k' || c == 'K' || c == 's' || c == 'S'))
            return false;
        if (c == '\\' && i + 1 < expression.size() && isEscaped(expression[i + 1])) {
            ++i;
        } else if (c != '|' && (static_cast<unsigned char>(c) >= 0x80 || !isPlainByte(c))) {
            return false;
        }
    }
    return true;
}

} // namespace KeywordSyntax
