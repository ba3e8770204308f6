#pragma once

#include "keywordsnapshot.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

class RegularExpression;

// Turns one keyword into expression text: "*" -> "(?:.*)", "?" -> ".", the 16 characters
// $ ( ) + , - . : < > [ ] ^ { | } escaped with a backslash, everything else (the backslash
// included) unchanged.
QByteArray TranslateKeyword(const QByteArray& keyword);

// Builds the expressions of the keyword panel into the three exprSlots: keywords joined by OR share a
// slot, AND starts the next one, a group's case comes from its first keyword, and every slot after
// the last one used is emptied (the scan stops at the first empty slot).
class ExpressionBuilder
{
public:
    // Given box index and the box's translated expression; appends "|" + synonyms when the box's
    // text has an entry in the synonym table.
    using SynonymExpander = std::function<void(int box, QByteArray& expression)>;

    struct Outcome
    {
        bool ok = true;
        QString report; // the three-line report when a slot did not compile
    };

    // keywords, matchCase and orJoin as on the panel (orJoin[j]: OR between keyword j+1 and j+2).
    static Outcome build(const std::array<QString, 3>& keywords, const std::array<bool, 3>& matchCase,
                         const std::array<bool, 2>& orJoin, const std::array<RegularExpression*, 3>& exprSlots,
                         const SynonymExpander& expandSynonyms);
};
