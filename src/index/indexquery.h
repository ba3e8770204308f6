#pragma once

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <vector>

class RegularExpression;

// What a search's keywords require of a record, in the pieces the index keeps: for each expression
// slot that narrows the search, its alternatives, each with the pieces every match of it holds (the
// text between its wildcards, three characters or more). A block can hold a match only when every
// such slot has an alternative whose pieces all are in the block.
//
// A slot narrows only when it is wholly keywords (plain text, wildcards, synonyms written as text):
// those are decided without a limit, so a record ruled out here is one the scan would have found not
// to match, and counted nothing else for. A slot with an expression of its own (a synonym written as
// an expression) may hit a limit on any record, so neither it nor a slot after it narrows; nor does a
// slot with an alternative that requires no piece (one shorter than three characters between
// wildcards, or written in a way not read here).
class IndexQuery final
{
public:
    using Slots = std::array<RegularExpression*, 3>;

    // The query of the slots a scan consults (the first, and the next ones up to an empty one).
    static IndexQuery of(const Slots& exprSlots);
    // The query of expressions in the keyword syntax, each a slot decided by keywords alone.
    static IndexQuery ofExpressions(const std::vector<QByteArrayView>& expressions);

    // False: every block can hold a match.
    bool narrows() const { return !m_slots.empty(); }
    // Of 64 blocks, those that can hold a match; words: the blocks' bucket words (bucket b's at
    // words[b * stride], bit k for block k of the 64).
    uint64_t candidates(const uint64_t* words, qint64 stride, int bucketBits) const;
    // The buckets candidates() looks at, each once.
    std::vector<uint32_t> buckets(int bucketBits) const;

    // The pieces every match of one alternative in the keyword syntax holds; false when it requires
    // none (or is written in a way not read here).
    static bool requiredPieces(QByteArrayView alternative, std::vector<uint32_t>* trigrams);

private:
    using Alternative = std::vector<uint32_t>;
    using Slot = std::vector<Alternative>;

    // The slot's alternatives, each with pieces; false when some alternative requires none.
    static bool slotOf(QByteArrayView expression, Slot* slot);

    std::vector<Slot> m_slots;
};
