#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <vector>

// Decides an expression written in the keyword syntax (see KeywordSyntax: text, "." for one
// character, "(?:.*)" for any run, "|" between alternatives) without the expression library: each
// alternative is a list of pieces that must be found in order, and finding them costs time linear in
// the text. So a keyword is always decided, whatever the record's length; the library's limits are
// left to expressions of their own (synonyms). Case folding is the library's caseless matching of
// UTF-8 text, character by character.
class KeywordMatcher final
{
public:
    // True when the expression is of the keyword syntax (and valid UTF-8, no CR or LF in it).
    static bool Accepts(QByteArrayView expression);

    // false when the expression is not of the keyword syntax.
    bool prepare(QByteArrayView expression, bool caseless, bool dotAll);

    // A match anywhere in text from offset start. Without dotAll, "." and "(?:.*)" stop at LF, so a
    // match lies within one line (the block search); *matchStart is then where a match begins, at the
    // latest in the line where it is.
    bool match(QByteArrayView text, qsizetype start, qsizetype* matchStart, qsizetype* matchEnd) const;

private:
    struct Item
    {
        enum class Kind
        {
            Any,       // one character
            Exact,     // these bytes
            AsciiFold, // these ASCII bytes, letters in either case (stored in lower case)
            Forms      // one character that may be any of several byte sequences
        };
        Kind kind = Kind::Exact;
        QByteArray bytes;
        QList<QByteArray> forms;
    };
    struct Piece
    {
        std::vector<Item> items;
        bool firstBytes[256] = {}; // the bytes a match of the piece may begin with
        char onlyFirst = 0;        // the one such byte, when there is only one
        bool oneFirst = false;
        // A long piece of text alone is found in time linear in the text however long it is: by the
        // library's substring search when its bytes are compared exactly, else by Knuth-Morris-Pratt
        // over case-folded characters.
        std::vector<char32_t> characters; // the text's characters, folded when caseless
        bool hasAny = false;
        bool longExact = false;
        bool longFolded = false;
        std::vector<int> failure;
    };
    struct Alternative
    {
        std::vector<Piece> pieces; // empty: matches everywhere
        bool openStart = false;    // starts with "(?:.*)"
    };

    static void addCharacter(Piece& piece, QByteArrayView character, bool caseless);
    static void finish(Piece& piece, bool caseless);
    const char* findFolded(const Piece& piece, const char* from, const char* end,
                           const char** matchEnd) const;
    const char* matchItems(const Piece& piece, const char* at, const char* end) const;
    const char* findPiece(const Piece& piece, const char* from, const char* end, const char** matchEnd) const;
    bool matchAlternative(const Alternative& alternative, const char* from, const char* end,
                          const char** start, const char** stop) const;

    // An alternative's last answer in line mode: searched from `from` in the text at data.
    struct Cached
    {
        const char* data = nullptr;
        qsizetype size = -1;
        qsizetype from = 0;
        qsizetype start = -1; // -1: none from there on
        qsizetype stop = -1;
    };

    std::vector<Alternative> m_alternatives;
    mutable std::vector<Cached> m_cache;
    bool m_dotAll = true;
};
