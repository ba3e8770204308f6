// The AVX-512 build of the swept scan's two passes (and of the combined walk the scan falls back to
// on irregular text); this file alone is compiled with -mavx512bw (see CMakeLists.txt) and is called
// only after the processor was found to support it. A 64-byte piece is one register and its compare
// results are already the 64-bit masks the loops want.

#include "bytescanloops.h"

#include <immintrin.h>

namespace {

inline __m512i loadPiece(const char* p)
{
    return _mm512_loadu_si512(static_cast<const void*>(p));
}

struct Avx512Masks
{
    static void get(const char* p, uint64_t& lf, uint64_t& cr, uint64_t& sub)
    {
        const __m512i piece = loadPiece(p);
        lf = _mm512_cmpeq_epi8_mask(piece, _mm512_set1_epi8('\n'));
        cr = _mm512_cmpeq_epi8_mask(piece, _mm512_set1_epi8('\r'));
        sub = _mm512_cmpeq_epi8_mask(piece, _mm512_set1_epi8(26));
    }
    // The LF mask; true when the piece holds a CR or a Ctrl-Z.
    static bool lineFeeds(const char* p, uint64_t& lf)
    {
        uint64_t cr, sub;
        get(p, lf, cr, sub);
        return (cr | sub) != 0;
    }
};

// The pairs' bytes spread over whole registers once per call. Count: the number of pairs when it is
// known when compiling (0: as the filter says), so that a keyword's few pairs stay in registers for
// the whole walk; Folded: some pair folds letters (the OR that folds them costs nothing otherwise).
template <int Count, bool Folded>
class Avx512Sieve
{
public:
    explicit Avx512Sieve(const ByteScan::CandidateFilter& filter) : m_count(Count ? Count : filter.count)
    {
        for (int j = 0; j < m_count; ++j) {
            const ByteScan::RarePair& pair = filter.pairs[j];
            m_offset1[j] = pair.offset1;
            m_offset2[j] = pair.offset2;
            m_byte1[j] = _mm512_set1_epi8(char(pair.byte1));
            m_byte2[j] = _mm512_set1_epi8(char(pair.byte2));
            m_fold1[j] = _mm512_set1_epi8(char(pair.fold1));
            m_fold2[j] = _mm512_set1_epi8(char(pair.fold2));
        }
    }
    uint64_t candidates(const char* p) const
    {
        uint64_t mask = 0;
        for (int j = 0; j < (Count ? Count : m_count); ++j)
            mask |= Folded ? folded(p, j) : exact(p, j);
        return mask;
    }

private:
    uint64_t exact(const char* p, int j) const
    {
        const __mmask64 first = _mm512_cmpeq_epi8_mask(loadPiece(p + m_offset1[j]), m_byte1[j]);
        return _mm512_mask_cmpeq_epi8_mask(first, loadPiece(p + m_offset2[j]), m_byte2[j]);
    }
    uint64_t folded(const char* p, int j) const
    {
        const __m512i a = _mm512_or_si512(loadPiece(p + m_offset1[j]), m_fold1[j]);
        const __m512i b = _mm512_or_si512(loadPiece(p + m_offset2[j]), m_fold2[j]);
        return _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(a, m_byte1[j]), b, m_byte2[j]);
    }

    int m_count;
    static constexpr int Size = Count ? Count : ByteScan::CandidateFilter::MaxPairs;
    size_t m_offset1[Size];
    size_t m_offset2[Size];
    __m512i m_byte1[Size];
    __m512i m_byte2[Size];
    __m512i m_fold1[Size];
    __m512i m_fold2[Size];
};

bool foldsLetters(const ByteScan::CandidateFilter& filter)
{
    for (int j = 0; j < filter.count; ++j) {
        if (filter.pairs[j].fold1 != 0 || filter.pairs[j].fold2 != 0)
            return true;
    }
    return false;
}

// Calls Walk::run with the sieve built for the filter's count of pairs and folds.
template <typename Walk, typename... Args>
auto withSieve(const ByteScan::CandidateFilter& filter, Args&&... args)
{
    const bool folded = foldsLetters(filter);
    switch (filter.count) {
    case 1:
        return folded ? Walk::template run<Avx512Sieve<1, true>>(args...)
                      : Walk::template run<Avx512Sieve<1, false>>(args...);
    case 2:
        return folded ? Walk::template run<Avx512Sieve<2, true>>(args...)
                      : Walk::template run<Avx512Sieve<2, false>>(args...);
    case 3:
        return folded ? Walk::template run<Avx512Sieve<3, true>>(args...)
                      : Walk::template run<Avx512Sieve<3, false>>(args...);
    case 4:
        return folded ? Walk::template run<Avx512Sieve<4, true>>(args...)
                      : Walk::template run<Avx512Sieve<4, false>>(args...);
    default:
        return folded ? Walk::template run<Avx512Sieve<0, true>>(args...)
                      : Walk::template run<Avx512Sieve<0, false>>(args...);
    }
}

struct FindCandidateWalk
{
    template <typename Sieve, typename... Args>
    static ByteScan::FilterStop run(Args... args)
    {
        return findCandidateLoop<Avx512Masks, Sieve>(args...);
    }
};

struct IndexLinesPairsWalk
{
    template <typename Sieve, typename... Args>
    static bool run(Args... args)
    {
        return indexLinesPairsLoop<Avx512Masks, Sieve>(args...);
    }
};

} // namespace

namespace ByteScan {

LineSpan ScanLinesAvx512(const char* begin, const char* end, int64_t wanted, int longLineChunks)
{
    return scanLinesLoop<Avx512Masks>(begin, end, wanted, longLineChunks);
}

FilterStop FindCandidateAvx512(const char* begin, const char* end, int64_t wanted, int64_t maxLine,
                               const CandidateFilter& filter)
{
    return withSieve<FindCandidateWalk>(filter, begin, end, wanted, maxLine, filter);
}

bool IndexLinesAvx512(const char* begin, const char* end, int longLineChunks, uint64_t* bits,
                      uint32_t* before)
{
    return indexLinesLoop<Avx512Masks>(begin, end, longLineChunks, bits, before);
}

bool IndexLinesPairsAvx512(const char* begin, const char* end, int longLineChunks,
                           const CandidateFilter& filter, uint64_t* bits, uint32_t* before,
                           uint64_t* pairMasks, uint32_t* pairWords, int64_t* pairCount)
{
    return withSieve<IndexLinesPairsWalk>(filter, begin, end, longLineChunks, filter, bits, before, pairMasks,
                                          pairWords, pairCount);
}

} // namespace ByteScan
