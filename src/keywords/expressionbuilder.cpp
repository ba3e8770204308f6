/*
 * Turns the panel's three keywords into regular expressions. Each keyword is translated and given
 * its synonyms. It is then either joined by "|" to the slot of the keyword before it (OR) or put
 * into the next slot (AND). Each filled slot is compiled at once, and the first failure ends the
 * build with a report.
 */
#include "expressionbuilder.h"

#include "keywordsyntax.h"
#include "regularexpression.h"

QByteArray TranslateKeyword(const QByteArray& keyword)
{
    QByteArray expression;
    expression.reserve(keyword.size() * 2);
    for (const char c : keyword) {
        if (c == '*') {
            expression += KeywordSyntax::AnyRun;
        } else if (c == '?') {
            expression += '.';
        } else {
            if (KeywordSyntax::isEscaped(c))
                expression += '\\';
            expression += c;
        }
    }
    return expression;
}

ExpressionBuilder::Outcome ExpressionBuilder::build(const std::array<QString, 3>& keywords,
                                                    const std::array<bool, 3>& matchCase,
                                                    const std::array<bool, 2>& orJoin,
                                                    const std::array<RegularExpression*, 3>& exprSlots,
                                                    const SynonymExpander& expandSynonyms)
{
    // slot is the slot being filled; first is the box whose match case the slot's group takes.
    int slot = 0;
    int first = 0;
    QList<QByteArray> alternatives; // of the slot being filled: its keywords and their synonyms
    for (int i = 0; i < 3; ++i) {
        const QString& typed = keywords[i];
        // An empty box ends the keywords: its own slot is emptied here, and the slots after the
        // last one filled are emptied below.
        if (typed.isEmpty()) {
            exprSlots[i]->SetExpression({});
            break;
        }
        QByteArray expression = TranslateKeyword(typed.toUtf8());
        const qsizetype translated = expression.size();
        if (expandSynonyms)
            expandSynonyms(i, expression);
        // A longer expression is taken to hold "|" plus the synonyms after the keyword's
        // translated bytes.
        const bool ownSynonyms = expression.size() != translated;
        bool synonyms = ownSynonyms;
        // The keyword and its synonyms (after the "|" the expander put between them) stand apart.
        alternatives.append(expression.first(translated));
        if (ownSynonyms)
            alternatives.append(expression.sliced(translated + 1));
        if (i >= 1 && orJoin[i - 1]) {
            synonyms = synonyms || exprSlots[slot]->holdsSynonyms();
            expression = exprSlots[slot]->GetExpression() + '|' + expression;
            exprSlots[i]->SetExpression({});
        } else if (i >= 1) {
            ++slot;
            first = i;
            alternatives = alternatives.sliced(alternatives.size() - (ownSynonyms ? 2 : 1));
        }
        RegularExpression& target = *exprSlots[slot];
        target.SetExpression(expression);
        target.setAlternatives(alternatives);
        target.setHoldsSynonyms(synonyms);
        target.setCaseInsensitive(!matchCase[first]);
        // Box numbers in the report count from 0.
        if (target.ParseExpression() != 0) {
            return {false, QStringLiteral("Keyword    #%1\nExpression= %2\nKeyword   = %3")
                               .arg(i)
                               .arg(QString::fromUtf8(expression), typed)};
        }
    }
    for (int s = slot + 1; s < 3; ++s)
        exprSlots[s]->SetExpression({});
    return {};
}
