#include "expressionparts.h"

#include "keywordmatcher.h"
#include "keywordsyntax.h"

#include <cctype>
#include <cstring>

namespace {

using KeywordSyntax::AnyRun;

// Backslash escapes of the library that stand for one character or for a place between two (the
// \x and \0 forms take the digits after them): a keyword may hold them and still be decided in one
// pass. Left out: back-references and the forms that stand for a run or change how the rest reads
// (\R, \X, \Q, \E, \K, \G, \c, \g, \k, \o, \1..\9, \u, \U, \l, \L, \C).
bool isOneCharacterEscape(char c)
{
    if (c == '\0')
        return false;
    if (static_cast<unsigned char>(c) >= 0x80 || !std::isalnum(static_cast<unsigned char>(c)))
        return true; // the character itself
    return std::strchr("dDsSwWhHvVNbBAzZtnrfeaxpP0", c) != nullptr;
}

// The alternatives of a piece in the keyword syntax with the library's one-character escapes; false
// when it holds anything else.
bool splitKeyword(QByteArrayView piece, QList<QByteArray>* alternatives)
{
    QByteArray current;
    for (qsizetype i = 0; i < piece.size();) {
        const char c = piece[i];
        if (c == '|') {
            alternatives->append(current);
            current.clear();
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= piece.size() || !isOneCharacterEscape(piece[i + 1]))
                return false;
            current += piece.sliced(i, 2);
            i += 2;
        } else if (c == '(' && piece.sliced(i).startsWith(AnyRun)) {
            current += AnyRun;
            i += AnyRun.size();
        } else if (c == '.' || KeywordSyntax::isPlainByte(c)) {
            current += c;
            ++i;
        } else {
            return false;
        }
    }
    alternatives->append(current);
    return true;
}

} // namespace

ExpressionParts ExpressionParts::Sort(const QList<QByteArray>& parts)
{
    ExpressionParts sorted;
    for (const QByteArray& part : parts) {
        QList<QByteArray> alternatives;
        if (!splitKeyword(part, &alternatives)) {
            sorted.free.append(part);
            continue;
        }
        for (const QByteArray& alternative : alternatives) {
            if (KeywordMatcher::Accepts(alternative))
                sorted.matched.append(alternative);
            else
                sorted.linear.append(alternative);
        }
    }
    return sorted;
}

QByteArray ExpressionParts::LinearExpression(const QList<QByteArray>& alternatives)
{
    QByteArray expression = "\\G(?:";
    for (qsizetype a = 0; a < alternatives.size(); ++a) {
        if (a > 0)
            expression += '|';
        bool first = true;
        QByteArrayView rest = alternatives[a];
        while (!rest.isEmpty()) {
            const qsizetype run = rest.indexOf(AnyRun);
            const QByteArrayView piece = run < 0 ? rest : rest.first(run);
            rest = run < 0 ? QByteArrayView() : rest.sliced(run + AnyRun.size());
            if (piece.isEmpty())
                continue;
            expression += first ? "(?>.*?\\K" : "(?>.*?";
            expression += piece;
            expression += ')';
            first = false;
        }
    }
    return expression + ')';
}

QByteArray ExpressionParts::FreeExpression(const QList<QByteArray>& pieces)
{
    QByteArray expression = "(?|";
    for (qsizetype i = 0; i < pieces.size(); ++i)
        expression += (i > 0 ? "|" : "") + pieces[i] + "\\E";
    return expression + ')';
}
