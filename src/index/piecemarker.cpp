/*
 * Marks, for each place of a text run, the bucket of the three folded bytes ending there; best()
 * picks the loop that does it, taking the AVX2 one only when it is built in, the processor runs it
 * and the buckets fit in 16 bits.
 */
#include "piecemarker.h"

#include "bytescan.h"
#include "trigrams.h"

PieceMarker::Function PieceMarker::best(int bucketBits)
{
#ifdef TOLVANE_PIECEMARKER_AVX2
    // The byte scan has checked what the processor runs.
    if (ByteScan::CurrentLevel() >= ByteScan::Level::Avx2 && bucketBits <= Avx2MostBucketBits)
        return markAvx2;
#endif
    (void)bucketBits;
    return markPortable;
}

void PieceMarker::markPortable(const uint8_t* text, size_t begin, size_t end, uint8_t* marks, int bucketBits,
                               uint8_t breakA, uint8_t breakB)
{
    const uint32_t outside = uint32_t(1) << bucketBits;
    const auto folded = [&](size_t at) {
        const uint8_t byte = text[at];
        // A break byte becomes 0x80, so its top bit sends the piece to the slot outside.
        return byte == breakA || byte == breakB ? 0x80u : uint32_t(uint8_t(Trigrams::fold(char(byte))));
    };
    for (size_t at = begin; at < end; ++at) {
        const uint32_t piece = folded(at - 2) | (folded(at - 1) << 8) | (folded(at) << 16);
        marks[(piece & 0x808080) ? outside : Trigrams::bucket(piece, bucketBits)] = 1;
    }
}
