#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The alternatives of an expression slot, sorted by how they are decided.
// - Keywords as translated (text, escaped punctuation, "." and "(?:.*)") go to the keyword matcher.
// - Keywords with backslash escapes of the expression library's own (\s, \d, \w, \b, \x41, ...) go to
//   the library in one pass: each piece between two "(?:.*)" stands for a fixed number of characters,
//   so its first place after the piece before is as good as any, and placing the pieces so, without
//   going back, decides the alternative in time linear in the record.
// - Everything else (synonyms, and keywords the library reads otherwise) is matched as written.
// A record that an alternative of the first two kinds matches is a match whatever the others need.
struct ExpressionParts
{
    QList<QByteArray> matched; // for the keyword matcher
    QList<QByteArray> linear;  // for the library, in one pass (see LinearExpression)
    QList<QByteArray> free;    // for the library, as written

    // parts: pieces of an expression that are alternatives of it side by side (the slot's keywords
    // and synonyms as the keyword panel joined them). A piece in the keyword syntax, backslash escapes
    // included, is split at its "|"; any other is free as a whole.
    static ExpressionParts Sort(const QList<QByteArray>& parts);
    // The one-pass expression of the linear alternatives: anchored where the search starts, each
    // piece in an atomic group after a lazy run (a match starts where its first piece does).
    static QByteArray LinearExpression(const QList<QByteArray>& alternatives);
    // Free pieces side by side, each numbering its groups from 1 (a group of branches that reset the
    // numbers), each closing a \Q quote it may leave open.
    static QByteArray FreeExpression(const QList<QByteArray>& pieces);
};
