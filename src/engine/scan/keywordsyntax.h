#pragma once

#include <QByteArrayView>

#include <cstring>

// What a keyword's expression is made of once translated: plain bytes, the characters below escaped
// with a backslash so they stand for themselves, "." for one character and "(.*)" for any run.
// The keyword translation writes it; the block search and the prefilter recognise it.
namespace KeywordSyntax {

inline constexpr char EscapedCharacters[] = "$()+,-.:<>[]^{|}";
// Characters with a meaning of their own in an expression, outside a class.
inline constexpr char Operators[] = "\\^$.[]|()?*+{}";
inline constexpr QByteArrayView AnyRun = "(.*)";

inline bool isEscaped(char c)
{
    return c != '\0' && std::strchr(EscapedCharacters, c) != nullptr;
}

// A byte that stands for itself in an expression and can be searched for in a block of lines.
inline bool isPlainByte(char c)
{
    return c != '\r' && c != '\n' && (c == '\0' || std::strchr(Operators, c) == nullptr);
}

} // namespace KeywordSyntax
