#include "piecemarker.h"

#include "trigrams.h"

#include <immintrin.h>

#include <cstring>

// Eight places a step: the eight pieces are cut from one load by a shuffle, folded and hashed side
// by side, and their buckets stored as 16-bit numbers; a second pass marks a batch of them one by
// one (a byte store each, the only part that cannot go eight wide). Apart, neither pass waits on the
// other, and no bucket is taken out of a register lane by lane.
void PieceMarker::markAvx2(const uint8_t* text, size_t begin, size_t end, uint8_t* marks, int bucketBits,
                           uint8_t breakA, uint8_t breakB)
{
    const __m128i breaksA = _mm_set1_epi8(char(breakA));
    const __m128i breaksB = _mm_set1_epi8(char(breakB));
    // Lane k: the bytes k, k + 1, k + 2 of the sixteen loaded from two before the first place.
    const __m256i cut = _mm256_setr_epi8(0, 1, 2, -1, 1, 2, 3, -1, 2, 3, 4, -1, 3, 4, 5, -1, //
                                         4, 5, 6, -1, 5, 6, 7, -1, 6, 7, 8, -1, 7, 8, 9, -1);
    const __m256i fold = _mm256_set1_epi32(0xDFDFDF);
    const __m256i multiplier = _mm256_set1_epi32(int(Trigrams::Multiplier));
    const __m256i topBits = _mm256_set1_epi32(0x808080);
    const __m256i outside = _mm256_set1_epi32(1 << bucketBits);
    const __m128i shift = _mm_cvtsi32_si128(32 - bucketBits);
    constexpr size_t Batch = 512;
    // The last step of a batch may run up to seven places past it (those are not marked).
    alignas(32) uint16_t buckets[Batch + 8];
    while (begin < end) {
        const size_t stop = end - begin > Batch ? begin + Batch : end;
        uint16_t* out = buckets;
        for (size_t at = begin; at < stop; at += 8, out += 8) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at - 2));
            // A byte that ends a record becomes 0xFF: top bit set.
            const __m128i breaks =
                _mm_or_si128(_mm_cmpeq_epi8(bytes, breaksA), _mm_cmpeq_epi8(bytes, breaksB));
            const __m256i sixteen = _mm256_broadcastsi128_si256(_mm_or_si128(bytes, breaks));
            const __m256i pieces = _mm256_and_si256(_mm256_shuffle_epi8(sixteen, cut), fold);
            const __m256i hashed = _mm256_srl_epi32(_mm256_mullo_epi32(pieces, multiplier), shift);
            const __m256i whole =
                _mm256_cmpeq_epi32(_mm256_and_si256(pieces, topBits), _mm256_setzero_si256());
            const __m256i chosen = _mm256_blendv_epi8(outside, hashed, whole);
            // Eight 32-bit buckets to eight 16-bit ones, in order.
            _mm_store_si128(
                reinterpret_cast<__m128i*>(out),
                _mm_packus_epi32(_mm256_castsi256_si128(chosen), _mm256_extracti128_si256(chosen, 1)));
        }
        const size_t count = stop - begin;
        size_t k = 0;
        for (; k + 4 <= count; k += 4) {
            uint64_t four;
            std::memcpy(&four, buckets + k, sizeof four);
            marks[four & 0xFFFF] = 1;
            marks[(four >> 16) & 0xFFFF] = 1;
            marks[(four >> 32) & 0xFFFF] = 1;
            marks[four >> 48] = 1;
        }
        for (; k < count; ++k)
            marks[buckets[k]] = 1;
        begin = stop;
    }
}
