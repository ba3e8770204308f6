#include "blocksearch.h"

#include "bytescan.h"
#include "keywordsyntax.h"

namespace {

// A backslash before anything but an escaped character is an expression construct (a class, an
// anchor, a back-reference...), which the block search leaves to the record-by-record test.
using KeywordSyntax::AnyRun;
using KeywordSyntax::isPlainByte;

// Walks one expression text piece by piece; literal bytes go to `literal` when given, and any
// wildcard piece makes the walk fail in that mode.
bool walk(QByteArrayView expression, bool wildcardsAllowed, QByteArray* literal)
{
    qsizetype i = 0;
    while (i < expression.size()) {
        const char c = expression[i];
        if (c == '|' && wildcardsAllowed) {
            ++i;
        } else if (c == '\\' && i + 1 < expression.size() && KeywordSyntax::isEscaped(expression[i + 1])) {
            if (literal)
                *literal += expression[i + 1];
            i += 2;
        } else if (c == '.' && wildcardsAllowed) {
            ++i;
        } else if (c == '(' && wildcardsAllowed && expression.sliced(i).startsWith(AnyRun)) {
            i += AnyRun.size();
        } else if (isPlainByte(c)) {
            if (literal)
                *literal += c;
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

bool BlockSearch::IsLineBounded(QByteArrayView expression)
{
    // Splitting at "|" is safe here: a "|" inside a class or after a backslash fails the walk anyway.
    return walk(expression, true, nullptr);
}

QByteArray BlockSearch::PlainLiteral(QByteArrayView expression)
{
    QByteArray literal;
    if (!walk(expression, false, &literal))
        return {};
    return literal;
}

bool BlockSearch::prepare(const RegularExpression& slot)
{
    m_lineExpression.reset();
    m_literal.clear();
    const QByteArray& expression = slot.GetExpression();
    if (expression.isEmpty() || !IsLineBounded(expression))
        return false;
    if (!slot.caseInsensitive()) {
        // Case-sensitive plain text: a byte compare finds exactly the places the expression matches.
        m_literal = PlainLiteral(expression);
        if (!m_literal.isEmpty()) {
            chooseRareBytes();
            return true;
        }
    }
    auto line = std::make_unique<RegularExpression>();
    line->SetExpression(expression);
    line->setCaseInsensitive(slot.caseInsensitive());
    line->setDotMatchesAll(false);
    // A block holds thousands of records; the per-record limit would stop honest searches.
    line->setMatchLimit(RegularExpression::DefaultMatchLimit * 100);
    if (line->ParseExpression() != 0)
        return false;
    m_lineExpression = std::move(line);
    return true;
}

void BlockSearch::chooseRareBytes()
{
    // The rarest byte filters best; the second one from another offset makes chance hits rarer still.
    auto rarest = [this](qsizetype skip) {
        qsizetype best = -1;
        for (qsizetype i = 0; i < m_literal.size(); ++i) {
            if (i == skip)
                continue;
            if (best < 0 ||
                ByteScan::Commonness(uchar(m_literal[i])) < ByteScan::Commonness(uchar(m_literal[best])))
                best = i;
        }
        return best;
    };
    m_rare1 = rarest(-1);
    m_rare2 = m_literal.size() > 1 ? rarest(m_rare1) : m_rare1;
}

BlockSearch::Found BlockSearch::find(QByteArrayView text, qsizetype from, qsizetype* position) const
{
    if (!m_literal.isEmpty()) {
        const char* begin = text.data();
        const char* hit = ByteScan::FindLiteral(begin + from, begin + text.size(), m_literal.constData(),
                                                size_t(m_literal.size()), size_t(m_rare1), size_t(m_rare2));
        if (!hit)
            return Found::None;
        *position = hit - begin;
        return Found::Hit;
    }
    switch (m_lineExpression->match(text, from, position)) {
    case MatchOutcome::Match:
        return Found::Hit;
    case MatchOutcome::NoMatch:
        return Found::None;
    case MatchOutcome::LimitExceeded:
    case MatchOutcome::Abandoned: // the line expression has no progress check: never
        break;
    }
    return Found::LimitExceeded;
}
