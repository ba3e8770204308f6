#include "piecemarker.h"

#include "trigrams.h"

#include <immintrin.h>

// Eight places a step: the eight pieces are cut from one load by a shuffle, hashed side by side, and
// their buckets marked one by one (a byte store each, the only part that cannot go eight wide).
void PieceMarker::markAvx2(const uint8_t* text, size_t begin, size_t end, uint8_t* marks, int bucketBits)
{
    // Lane k: the bytes k, k + 1, k + 2 of the sixteen loaded from two before the first place.
    const __m256i cut = _mm256_setr_epi8(0, 1, 2, -1, 1, 2, 3, -1, 2, 3, 4, -1, 3, 4, 5, -1, //
                                         4, 5, 6, -1, 5, 6, 7, -1, 6, 7, 8, -1, 7, 8, 9, -1);
    const __m256i multiplier = _mm256_set1_epi32(int(Trigrams::Multiplier));
    const __m256i topBits = _mm256_set1_epi32(0x808080);
    const __m256i outside = _mm256_set1_epi32(1 << bucketBits);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i shift = _mm_cvtsi32_si128(32 - bucketBits);
    const __m128i beforeA = _mm_set1_epi8('A' - 1);
    const __m128i afterZ = _mm_set1_epi8('Z' + 1);
    const __m128i caseBit = _mm_set1_epi8(0x20);
    alignas(32) uint32_t buckets[8];
    for (size_t at = begin; at < end; at += 8) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at - 2));
        // Bytes beyond ASCII are negative: never upper case.
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(bytes, beforeA), _mm_cmplt_epi8(bytes, afterZ));
        const __m128i sixteen = _mm_or_si128(bytes, _mm_and_si128(upper, caseBit));
        const __m256i pieces = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(sixteen), cut);
        const __m256i hashed = _mm256_srl_epi32(_mm256_mullo_epi32(pieces, multiplier), shift);
        const __m256i whole = _mm256_cmpeq_epi32(_mm256_and_si256(pieces, topBits), _mm256_setzero_si256());
        const int left = end - at < 8 ? int(end - at) : 8;
        const __m256i inRun = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanes);
        const __m256i chosen = _mm256_blendv_epi8(outside, hashed, _mm256_and_si256(whole, inRun));
        _mm256_store_si256(reinterpret_cast<__m256i*>(buckets), chosen);
        for (const uint32_t bucket : buckets)
            marks[bucket] = 1;
    }
}
