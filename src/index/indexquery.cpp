#include "indexquery.h"

#include "keywordsyntax.h"
#include "regularexpression.h"
#include "trigrams.h"

#include <algorithm>
#include <cctype>

namespace {

using KeywordSyntax::AnyRun;

// Cuts an expression in the keyword syntax at its alternatives' "|" (not at an escaped one).
std::vector<QByteArrayView> alternativesOf(QByteArrayView expression)
{
    std::vector<QByteArrayView> alternatives;
    qsizetype start = 0;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        if (expression[i] == '\\') {
            ++i;
        } else if (expression[i] == '|') {
            alternatives.push_back(expression.sliced(start, i - start));
            start = i + 1;
        }
    }
    alternatives.push_back(expression.sliced(start));
    return alternatives;
}

bool isAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

} // namespace

IndexQuery IndexQuery::of(const Slots& exprSlots)
{
    IndexQuery query;
    for (size_t i = 0; i < exprSlots.size(); ++i) {
        const RegularExpression* slot = exprSlots[i];
        // The scan consults the first slot, and the later ones up to the first empty one.
        if (i > 0 && (!slot || slot->GetExpression().isEmpty()))
            break;
        if (!slot || !slot->isKeywordMatched())
            break;
        Slot narrowing;
        if (slotOf(slot->GetExpression(), &narrowing))
            query.m_slots.push_back(std::move(narrowing));
    }
    return query;
}

IndexQuery IndexQuery::ofExpressions(const std::vector<QByteArrayView>& expressions)
{
    IndexQuery query;
    for (const QByteArrayView expression : expressions) {
        Slot narrowing;
        if (slotOf(expression, &narrowing))
            query.m_slots.push_back(std::move(narrowing));
    }
    return query;
}

bool IndexQuery::slotOf(QByteArrayView expression, Slot* slot)
{
    for (const QByteArrayView alternative : alternativesOf(expression)) {
        Alternative pieces;
        if (!requiredPieces(alternative, &pieces))
            return false;
        slot->push_back(std::move(pieces));
    }
    return !slot->empty();
}

bool IndexQuery::requiredPieces(QByteArrayView alternative, std::vector<uint32_t>* trigrams)
{
    QByteArray text; // the ASCII text since the last wildcard or other character
    const auto endText = [&] {
        Trigrams::ofText(text, trigrams);
        text.clear();
    };
    for (qsizetype i = 0; i < alternative.size();) {
        const char c = alternative[i];
        if (c == '\\') {
            if (i + 1 >= alternative.size())
                return false;
            const char escaped = alternative[i + 1];
            // An escape of a letter or digit is one of the expression library's (\d, \x41 ...): what
            // it stands for, and how far it reaches, is not read here.
            if (!isAscii(escaped) || std::isalnum(static_cast<unsigned char>(escaped)))
                return false;
            text += escaped;
            i += 2;
        } else if (c == '(' && alternative.sliced(i).startsWith(AnyRun)) {
            endText();
            i += AnyRun.size();
        } else if (c == '.') {
            endText();
            ++i;
        } else if (!isAscii(c)) {
            // A character beyond ASCII may match others of its case: the text goes on after it.
            endText();
            ++i;
        } else if (KeywordSyntax::isPlainByte(c)) {
            text += c;
            ++i;
        } else {
            return false;
        }
    }
    endText();
    std::sort(trigrams->begin(), trigrams->end());
    trigrams->erase(std::unique(trigrams->begin(), trigrams->end()), trigrams->end());
    return !trigrams->empty();
}

uint64_t IndexQuery::candidates(const uint64_t* words, qint64 stride, int bucketBits) const
{
    uint64_t blocks = ~uint64_t(0);
    for (const Slot& slot : m_slots) {
        uint64_t any = 0;
        for (const Alternative& alternative : slot) {
            uint64_t all = ~uint64_t(0);
            for (const uint32_t trigram : alternative) {
                all &= words[qint64(Trigrams::bucket(trigram, bucketBits)) * stride];
                if (!all)
                    break;
            }
            any |= all;
        }
        blocks &= any;
        if (!blocks)
            break;
    }
    return blocks;
}

std::vector<uint32_t> IndexQuery::buckets(int bucketBits) const
{
    std::vector<uint32_t> buckets;
    for (const Slot& slot : m_slots) {
        for (const Alternative& alternative : slot) {
            for (const uint32_t trigram : alternative)
                buckets.push_back(Trigrams::bucket(trigram, bucketBits));
        }
    }
    std::sort(buckets.begin(), buckets.end());
    buckets.erase(std::unique(buckets.begin(), buckets.end()), buckets.end());
    return buckets;
}
