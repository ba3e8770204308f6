#pragma once

#include "keywordsnapshot.h"
#include "synonymtable.h"

#include <QByteArrayView>
#include <QList>
#include <QStringView>

#include <memory>
#include <vector>

// A run of characters to draw highlighted: start and length in UTF-16 units of the text shown.
struct HighlightSpan
{
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }
    friend bool operator==(const HighlightSpan&, const HighlightSpan&) = default;
};

// Finds the parts of a record that made it match a search: for every keyword in use, each of its
// pieces (the text between its "*" wildcards, "?" standing for one character) inside the stretch
// of the record its match covers, and every hit of its synonyms, with the match case of the
// keyword's group. A keyword that does not match the record draws nothing.
//
// It compiles expressions of its own from the search's keyword settings, never touching the slots
// the scan uses: the grid may be painted while a scan waits inside a test of one of those slots.
// The record is matched as the text the grid shows, as the scan matches it (a Windows-1252 record
// by its characters). Cheap enough to run for every row painted.
class MatchHighlighter final
{
public:
    // Nothing to highlight.
    MatchHighlighter();
    // The keywords of a search as captured when it started, widened by their entries in the
    // synonym table as it was then.
    MatchHighlighter(const KeywordSnapshot& keywords, const SynonymTable& synonyms);
    ~MatchHighlighter();
    MatchHighlighter(const MatchHighlighter&) = delete;
    MatchHighlighter& operator=(const MatchHighlighter&) = delete;

    bool isEmpty() const { return m_terms.empty(); }

    // The spans of text to highlight, in order, neither overlapping nor touching.
    QList<HighlightSpan> spans(QStringView text) const;
    // True when the text (as UTF-8) holds a highlight of the first keyword, its synonyms included.
    bool holdsFirstKeyword(QByteArrayView utf8) const;

    // The parts of spans inside text[start, start + length), counted from start: the spans of one
    // printed line or of the part of a cell left visible.
    static QList<HighlightSpan> clip(const QList<HighlightSpan>& spans, qsizetype start, qsizetype length);

    // Each expression is looked for at most this many times in one text, so no record can make
    // painting slow.
    static constexpr int MaxMatches = 1000;

private:
    struct Term;
    struct ByteSpan
    {
        qsizetype start;
        qsizetype end;
    };

    void addTerm(int box, const QString& keyword, bool caseless, const SynonymTable& synonyms);
    void termSpans(const Term& term, QByteArrayView text, std::vector<ByteSpan>& found) const;

    std::vector<std::unique_ptr<Term>> m_terms;
};
