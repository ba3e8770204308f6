#include "matchhighlighter.h"

#include "expressionbuilder.h"
#include "recordtext.h"
#include "regularexpression.h"

#include <algorithm>

namespace {

using Expression = std::unique_ptr<RegularExpression>;

// Null when the expression does not compile alone.
Expression compiled(const QByteArray& expression, bool caseless)
{
    if (expression.isEmpty())
        return nullptr;
    auto compiledExpression = std::make_unique<RegularExpression>();
    compiledExpression->SetExpression(expression);
    compiledExpression->setCaseInsensitive(caseless);
    if (compiledExpression->ParseExpression() != 0)
        return nullptr;
    return compiledExpression;
}

// An expression of alternatives, compiled for the library to decide: it finds the leftmost match
// and lets a "(?:.*)" take all it can, where the keyword matcher, asked only whether a record
// matches, may answer with any alternative's match. Each alternative numbers its groups from 1, as
// in the search, so a synonym's back-references are its own. (\E closes a \Q quote the text may
// leave open.)
Expression compiledForPlaces(const QByteArray& expression, bool caseless)
{
    if (!compiled(expression, caseless))
        return nullptr;
    if (Expression reset = compiled("(?|" + expression + "\\E)", caseless))
        return reset;
    return compiled("(?:" + expression + "\\E)", caseless);
}

// Bytes of the UTF-8 character that starts at offset (1 past a stray byte), so an empty match
// never stops the walk inside a character.
qsizetype characterBytes(QByteArrayView text, qsizetype offset)
{
    const char* at = text.data() + offset;
    return std::max(1, RecordText::characterLength(at, text.data() + text.size()));
}

} // namespace

// One keyword in use. Its pieces must be found in this order, one after the other, for the keyword
// to match (a keyword without "*" is one piece). A keyword whose pieces do not each compile alone
// (a backslash just before a "*") is matched whole instead.
struct MatchHighlighter::Term
{
    int box = 0;
    std::vector<Expression> pieces;
    Expression synonyms;
    Expression whole;
};

MatchHighlighter::MatchHighlighter() = default;

MatchHighlighter::MatchHighlighter(const KeywordSnapshot& keywords, const SynonymTable& synonyms)
{
    // As the expressions were built: keywords up to the first empty box, a group of keywords
    // joined by OR taking the match case of its first.
    int first = 0;
    for (int i = 0; i < 3 && !keywords.keywords[i].isEmpty(); ++i) {
        if (i == 0 || keywords.andJoin[i - 1])
            first = i;
        addTerm(i, keywords.keywords[i], !keywords.matchCase[first], synonyms);
    }
}

MatchHighlighter::~MatchHighlighter() = default;

void MatchHighlighter::addTerm(int box, const QString& keyword, bool caseless, const SynonymTable& synonyms)
{
    auto term = std::make_unique<Term>();
    term->box = box;
    const QByteArray typed = keyword.toUtf8();
    const std::optional<QByteArray> found = FindSynonyms(synonyms, typed);
    bool piecesCompile = true;
    for (const QByteArray& piece : typed.split('*')) {
        if (piece.isEmpty())
            continue;
        Expression expression = compiled(TranslateKeyword(piece), caseless);
        piecesCompile = piecesCompile && expression != nullptr;
        term->pieces.push_back(std::move(expression));
    }
    if (found)
        term->synonyms = compiledForPlaces(*found, caseless);
    if (!piecesCompile || (found && !term->synonyms)) {
        // The parts do not stand alone (a synonym may even refer to a group of the keyword): what
        // the scan compiled, matched whole.
        term->pieces.clear();
        term->synonyms.reset();
        QByteArray expression = TranslateKeyword(typed);
        if (found)
            expression += '|' + *found;
        term->whole = compiledForPlaces(expression, caseless);
    }
    m_terms.push_back(std::move(term));
}

void MatchHighlighter::termSpans(const Term& term, QByteArrayView text, std::vector<ByteSpan>& found) const
{
    // Every match of one expression from left to right; an empty one draws nothing.
    const auto everyMatch = [&](const RegularExpression& expression, QByteArrayView in, qsizetype from) {
        for (int n = 0; n < MaxMatches && from <= in.size(); ++n) {
            qsizetype start = 0;
            qsizetype end = 0;
            if (expression.match(in, from, &start, &end) != MatchOutcome::Match)
                return;
            if (end > start) {
                found.push_back({start, end});
                from = end;
            } else if (start < in.size()) {
                from = start + characterBytes(in, start);
            } else {
                return;
            }
        }
    };
    if (term.whole)
        everyMatch(*term.whole, text, 0);
    if (term.synonyms)
        everyMatch(*term.synonyms, text, 0);
    if (term.pieces.empty())
        return;
    // The keyword's match: from its first piece, where the pieces are first found one after the
    // other, to the last place its last piece is found after that (the "*" before it takes all it
    // can, as in the scan). Every piece found inside that stretch is drawn; nothing after it, where
    // the last piece no longer follows. A keyword without "*" is drawn wherever it is found.
    qsizetype stretchStart = -1;
    qsizetype stretchEnd = 0;
    for (const Expression& piece : term.pieces) {
        qsizetype start = 0;
        if (piece->match(text, stretchEnd, &start, &stretchEnd) != MatchOutcome::Match)
            return;
        if (stretchStart < 0)
            stretchStart = start;
    }
    if (term.pieces.size() == 1)
        stretchEnd = text.size();
    for (int n = 0; term.pieces.size() > 1 && n < MaxMatches; ++n) {
        qsizetype start = 0;
        qsizetype end = 0;
        if (term.pieces.back()->match(text, stretchEnd, &start, &end) != MatchOutcome::Match ||
            end <= stretchEnd)
            break;
        stretchEnd = end;
    }
    const QByteArrayView stretch = text.first(stretchEnd);
    for (const Expression& piece : term.pieces)
        everyMatch(*piece, stretch, stretchStart);
}

QList<HighlightSpan> MatchHighlighter::spans(QStringView text) const
{
    if (m_terms.empty() || text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    std::vector<ByteSpan> found;
    for (const auto& term : m_terms)
        termSpans(*term, utf8, found);
    if (found.empty())
        return {};
    std::sort(found.begin(), found.end(),
              [](const ByteSpan& a, const ByteSpan& b) { return a.start < b.start; });

    // Merged, then counted in UTF-16 units in one walk over the bytes: a lead byte is one unit, or
    // two for a character beyond the 16-bit range; continuation bytes add nothing.
    QList<HighlightSpan> result;
    qsizetype byte = 0;
    qsizetype unit = 0;
    const auto unitAt = [&](qsizetype target) {
        for (; byte < target; ++byte) {
            const auto c = static_cast<unsigned char>(utf8[byte]);
            if (c >= 0xF0)
                unit += 2;
            else if ((c & 0xC0) != 0x80)
                ++unit;
        }
        return unit;
    };
    for (size_t i = 0; i < found.size();) {
        qsizetype end = found[i].end;
        size_t next = i + 1;
        while (next < found.size() && found[next].start <= end)
            end = std::max(end, found[next++].end);
        const qsizetype start = unitAt(found[i].start);
        result.append({start, unitAt(end) - start});
        i = next;
    }
    return result;
}

bool MatchHighlighter::holdsFirstKeyword(QByteArrayView utf8) const
{
    if (m_terms.empty() || m_terms.front()->box != 0)
        return false;
    std::vector<ByteSpan> found;
    termSpans(*m_terms.front(), utf8, found);
    return !found.empty();
}

QList<HighlightSpan> MatchHighlighter::clip(const QList<HighlightSpan>& spans, qsizetype start,
                                            qsizetype length)
{
    QList<HighlightSpan> inside;
    const qsizetype end = start + length;
    for (const HighlightSpan& span : spans) {
        const qsizetype from = std::max(span.start, start);
        const qsizetype to = std::min(span.end(), end);
        if (to > from)
            inside.append({from - start, to - from});
    }
    return inside;
}
