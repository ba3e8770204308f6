#pragma once

#include <cstddef>
#include <cstdint>

// The index maker's innermost loop: for each place in [begin, end) of a run of text, the piece of
// three bytes that ends there (the bytes from two before it, folded as Trigrams::fold does)
// goes to its bucket in marks, marks[bucket] = 1. A piece with a byte that has its top bit set (a
// byte beyond ASCII, or one that stands for no character) or that is breakA or breakB (the bytes
// that end a record) is no piece: it goes to marks[1 << bucketBits], a slot outside the buckets.
// Bytes are read from begin - 2 up to 32 past end.
class PieceMarker final
{
public:
    using Function = void (*)(const uint8_t* text, size_t begin, size_t end, uint8_t* marks, int bucketBits,
                              uint8_t breakA, uint8_t breakB);

    // The fastest build the processor runs (within the byte scan's test limit) for so many buckets.
    static Function best(int bucketBits);

    static void markPortable(const uint8_t* text, size_t begin, size_t end, uint8_t* marks, int bucketBits,
                             uint8_t breakA, uint8_t breakB);
#ifdef TOLVANE_PIECEMARKER_AVX2
    // It keeps buckets, and the slot past them, in 16 bits.
    static constexpr int Avx2MostBucketBits = 15;
    static void markAvx2(const uint8_t* text, size_t begin, size_t end, uint8_t* marks, int bucketBits,
                         uint8_t breakA, uint8_t breakB);
#endif
};
