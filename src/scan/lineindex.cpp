/*
 * Keeps one bit per byte of a run, set where an LF lies, in 64-bit words, with m_before holding
 * the LF count before each word. reserve sizes the arrays and a build fills them through ByteScan.
 * The queries then answer line starts and ends, LF counts and the n-th LF from word scans and bit
 * counts. The filtered build also lists the words holding pair places, which nextPair walks with a
 * cursor that only moves forward.
 */
#include "lineindex.h"

#include "bytescan.h"

#include <algorithm>

namespace {

// Bits at and above `bit` (0..63).
inline uint64_t from(int bit)
{
    // For bit 5 this is all ones but the low five bits; bit must stay under 64, since a shift by
    // 64 is undefined.
    return ~uint64_t(0) << bit;
}

// Counted here without the processor's instruction, which the portable build may not assume; only a
// word or two per question.
inline int bitCount(uint64_t word)
{
    // Sums bits in pairs, then nibbles, then bytes; the multiply adds the eight byte sums into the
    // top byte.
    word -= (word >> 1) & 0x5555555555555555ULL;
    word = (word & 0x3333333333333333ULL) + ((word >> 2) & 0x3333333333333333ULL);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((word * 0x0101010101010101ULL) >> 56);
}

} // namespace

void LineIndex::reserve(qsizetype bytes)
{
    // Rounds up to whole words: 65 bytes need 2.
    const qsizetype words = (bytes + 63) / 64;
    // Not cleared: each build writes what it uses (clearing cost a small catalog more than its scan).
    if (words > m_words) {
        // The arrays only grow, so a smaller run reuses the larger ones.
        m_bits = std::make_unique_for_overwrite<uint64_t[]>(size_t(words));
        m_pairMasks = std::make_unique_for_overwrite<uint64_t[]>(size_t(words));
        m_pairWords = std::make_unique_for_overwrite<uint32_t[]>(size_t(words));
        // rank reads entry m_used as the count past the last word, hence one entry more than
        // words.
        m_before = std::make_unique_for_overwrite<uint32_t[]>(size_t(words) + 1);
        m_words = words;
    }
}

bool LineIndex::build(const char* begin, const char* end, int longLineChunks)
{
    reserve(end - begin);
    // The words of this run, which may be fewer than m_words.
    m_used = (end - begin + 63) / 64;
    return ByteScan::IndexLines(begin, end, longLineChunks, m_bits.get(), m_before.get());
}

bool LineIndex::build(const char* begin, const char* end, int longLineChunks,
                      const ByteScan::CandidateFilter& filter)
{
    reserve(end - begin);
    m_used = (end - begin + 63) / 64;
    // Resets the list and cursor so nextPair starts over on the new run.
    m_pairCount = 0;
    m_pairCursor = 0;
    return ByteScan::IndexLinesPairs(begin, end, longLineChunks, filter, m_bits.get(), m_before.get(),
                                     m_pairMasks.get(), m_pairWords.get(), &m_pairCount);
}

qsizetype LineIndex::nextPair(qsizetype at) const
{
    const qsizetype word = at / 64;
    // The cursor persists across calls and skips entries below at's word for good; a found entry
    // stays current, so the next call tries it again.
    for (; m_pairCursor < m_pairCount; ++m_pairCursor) {
        const qsizetype listed = m_pairWords[m_pairCursor];
        if (listed < word)
            continue;
        const uint64_t found =
            m_pairMasks[m_pairCursor] & (listed == word ? from(int(at % 64)) : ~uint64_t(0));
        if (found)
            return listed * 64 + __builtin_ctzll(found);
    }
    return -1;
}

qsizetype LineIndex::lineStart(qsizetype at) const
{
    qsizetype word = at / 64;
    uint64_t before = m_bits[word] & ~from(int(at % 64));
    while (!before && word > 0)
        before = m_bits[--word];
    // One past the highest LF below at: an LF at bit 10 of word 1 gives 64 + 64 - 53 = 75; no LF
    // before gives 0.
    return before ? word * 64 + 64 - __builtin_clzll(before) : 0;
}

qsizetype LineIndex::lineEnd(qsizetype at) const
{
    qsizetype word = at / 64;
    uint64_t after = m_bits[word] & from(int(at % 64));
    // Unbounded, since every line of the run ends in an LF.
    while (!after)
        after = m_bits[++word];
    return word * 64 + __builtin_ctzll(after);
}

qint64 LineIndex::rank(qsizetype at) const
{
    const qsizetype word = at / 64;
    if (word >= m_used)
        return m_before[m_used];
    // For at 70: LFs before word 1 plus those at bits 0 to 5 of word 1.
    return m_before[word] + bitCount(m_bits[word] & ~from(int(at % 64)));
}

qint64 LineIndex::count(qsizetype begin, qsizetype end) const
{
    return begin < end ? rank(end) - rank(begin) : 0;
}

qsizetype LineIndex::nthLf(qsizetype at, qint64 n) const
{
    // The word whose LFs run past the wanted one: the first with more than `wanted - 1` before its end.
    const qint64 wanted = rank(at) + n;
    const uint32_t* ends = m_before.get() + 1;
    // ends[w] counts LFs through word w, so this finds the first word whose count reaches wanted,
    // searching from at's word.
    const qsizetype word = std::lower_bound(ends + at / 64, ends + m_used, uint32_t(wanted)) - ends;
    uint64_t bits = m_bits[word];
    // Clears the lowest set bit skip times: with wanted 5 and m_before[word] 4, skip is 0 and the
    // word's first LF is the answer.
    for (qint64 skip = wanted - m_before[word] - 1; skip > 0; --skip)
        bits &= bits - 1;
    return word * 64 + __builtin_ctzll(bits);
}
