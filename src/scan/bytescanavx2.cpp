// The AVX2 build of the byte passes; this file alone is compiled with -mavx2 (see CMakeLists.txt)
// and is called only after the processor was found to support it.

#include "bytescanloops.h"

#include <immintrin.h>

namespace {

// Bit i stands for byte i of the 64-byte piece: movemask gives one bit per byte of each 32-byte
// half, and the upper half moves to bits 32..63.
inline uint64_t equalMask(__m256i low, __m256i high, __m256i byte)
{
    const uint32_t lo = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, byte)));
    const uint32_t hi = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, byte)));
    return (uint64_t(hi) << 32) | lo;
}

struct Avx2Masks
{
    static void get(const char* p, uint64_t& lf, uint64_t& cr, uint64_t& sub)
    {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        lf = equalMask(low, high, _mm256_set1_epi8('\n'));
        cr = equalMask(low, high, _mm256_set1_epi8('\r'));
        sub = equalMask(low, high, _mm256_set1_epi8(26));
    }
    // The LF mask; true when the piece holds a CR or a Ctrl-Z.
    static bool lineFeeds(const char* p, uint64_t& lf)
    {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        lf = equalMask(low, high, _mm256_set1_epi8('\n'));
        const __m256i cr = _mm256_set1_epi8('\r');
        const __m256i sub = _mm256_set1_epi8(26);
        // CR and Ctrl-Z are only tested for presence. One OR of the four compares and testz (1
        // when every bit is zero) avoid building their masks. findCandidateLoop asks get for those
        // masks only when this returns true.
        const __m256i odd =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, sub)),
                            _mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, sub)));
        return !_mm256_testz_si256(odd, odd);
    }
};

// The pairs' bytes and folds spread over whole registers once per walk.
class Avx2Sieve
{
public:
    // Broadcasts each pair's bytes and folds once, so candidates only loads and compares; only the
    // first filter.count entries are filled and read.
    explicit Avx2Sieve(const ByteScan::CandidateFilter& filter) : m_count(filter.count)
    {
        for (int j = 0; j < m_count; ++j) {
            const ByteScan::RarePair& pair = filter.pairs[j];
            m_offset1[j] = pair.offset1;
            m_offset2[j] = pair.offset2;
            m_byte1[j] = _mm256_set1_epi8(char(pair.byte1));
            m_byte2[j] = _mm256_set1_epi8(char(pair.byte2));
            m_fold1[j] = _mm256_set1_epi8(char(pair.fold1));
            m_fold2[j] = _mm256_set1_epi8(char(pair.fold2));
        }
    }
    uint64_t candidates(const char* p) const
    {
        // A single pair skips the OR loop; each half's compare result goes straight to its
        // movemask.
        if (m_count == 1)
            return (uint64_t(half(p + 32, 0)) << 32) | half(p, 0);
        __m256i low = _mm256_setzero_si256();
        __m256i high = _mm256_setzero_si256();
        // Pairs are ORed per half, so one movemask per half serves all of them; bit i means some
        // pair holds at p + i.
        for (int j = 0; j < m_count; ++j) {
            low = _mm256_or_si256(low, both(p, j));
            high = _mm256_or_si256(high, both(p + 32, j));
        }
        return (uint64_t(uint32_t(_mm256_movemask_epi8(high))) << 32) | uint32_t(_mm256_movemask_epi8(low));
    }

private:
    __m256i both(const char* p, int j) const
    {
        // Loads reach p + offset + 31. Called for p and p + 32, the sieve reads up to p + 63 + the
        // largest offset, and the loops keep that inside the range through filter.reach.
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + m_offset1[j]));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + m_offset2[j]));
        // OR-ing the fold (0x20 or 0) before comparing makes an upper-case letter equal its
        // lower-case byte. cmpeq gives 0xFF per matching byte, and the AND keeps only offsets
        // where both bytes match.
        return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, m_fold1[j]), m_byte1[j]),
                                _mm256_cmpeq_epi8(_mm256_or_si256(b, m_fold2[j]), m_byte2[j]));
    }
    uint32_t half(const char* p, int j) const { return uint32_t(_mm256_movemask_epi8(both(p, j))); }

    int m_count;
    uint32_t m_offset1[ByteScan::CandidateFilter::MaxPairs];
    uint32_t m_offset2[ByteScan::CandidateFilter::MaxPairs];
    __m256i m_byte1[ByteScan::CandidateFilter::MaxPairs];
    __m256i m_byte2[ByteScan::CandidateFilter::MaxPairs];
    __m256i m_fold1[ByteScan::CandidateFilter::MaxPairs];
    __m256i m_fold2[ByteScan::CandidateFilter::MaxPairs];
};

class Avx2Finder
{
public:
    Avx2Finder(char first, char second) : m_first(_mm256_set1_epi8(first)), m_second(_mm256_set1_epi8(second))
    {
    }
    uint64_t candidates(const char* p, size_t rare1, size_t rare2) const
    {
        // half returns a zero-extended 32-bit mask, so shifting the second half by 32 stays within
        // 64 bits.
        return half(p, rare1, rare2) | (half(p + 32, rare1, rare2) << 32);
    }

private:
    uint64_t half(const char* p, size_t rare1, size_t rare2) const
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rare1));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + rare2));
        const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(a, m_first), _mm256_cmpeq_epi8(b, m_second));
        return uint32_t(_mm256_movemask_epi8(both));
    }

    __m256i m_first;
    __m256i m_second;
};

} // namespace

namespace ByteScan {

LineSpan ScanLinesAvx2(const char* begin, const char* end, int64_t wanted, int longLineChunks)
{
    return scanLinesLoop<Avx2Masks>(begin, end, wanted, longLineChunks);
}

int64_t CountLinesAvx2(const char* begin, const char* end)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    int64_t total = 0;
    const char* p = begin;
    while (end - p >= 32) {
        // Byte counters hold at most 255 before they are summed.
        __m256i counts = _mm256_setzero_si256();
        // cmpeq yields 0xFF, that is -1, for each LF byte, so subtracting it adds one to that
        // byte's counter. 255 rounds (8160 bytes) is the most a byte counter can take before it
        // would wrap.
        for (int round = 0; round < 255 && end - p >= 32; ++round, p += 32) {
            const __m256i data = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            counts = _mm256_sub_epi8(counts, _mm256_cmpeq_epi8(data, lf));
        }
        // SAD against zero adds the eight byte counters of each 64-bit lane. Example: 255 rounds
        // of all-LF data give 255 per byte, 2040 per lane, 8160 in all.
        const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
        total += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
    }
    for (; p < end; ++p)
        total += *p == '\n';
    return total;
}

const char* FindLiteralAvx2(const char* begin, const char* end, const char* needle, size_t length,
                            size_t rare1, size_t rare2)
{
    return findLiteralLoop<Avx2Finder>(begin, end, needle, length, rare1, rare2);
}

FilterStop FindCandidateAvx2(const char* begin, const char* end, int64_t wanted, int64_t maxLine,
                             const CandidateFilter& filter)
{
    // The sieve's broadcasts are built once when findCandidateLoop starts, not once per piece.
    return findCandidateLoop<Avx2Masks, Avx2Sieve>(begin, end, wanted, maxLine, filter);
}

bool IndexLinesAvx2(const char* begin, const char* end, int longLineChunks, uint64_t* bits,
                    uint32_t* before)
{
    return indexLinesLoop<Avx2Masks>(begin, end, longLineChunks, bits, before);
}

bool IndexLinesPairsAvx2(const char* begin, const char* end, int longLineChunks,
                         const CandidateFilter& filter, uint64_t* bits, uint32_t* before, uint64_t* pairMasks,
                         uint32_t* pairWords, int64_t* pairCount)
{
    return indexLinesPairsLoop<Avx2Masks, Avx2Sieve>(begin, end, longLineChunks, filter, bits, before,
                                                     pairMasks, pairWords, pairCount);
}

} // namespace ByteScan
