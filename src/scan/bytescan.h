#pragma once

#include <cstddef>
#include <cstdint>

// The byte passes of the block scan, vectorised where the processor allows (chosen once at run
// time). They know lines and bytes only, nothing of expressions.
namespace ByteScan {

// What a walk over LF-ended lines found.
struct LineSpan
{
    const char* end = nullptr; // just after the wanted-th LF, or the end of the range
    int64_t lines = 0;         // LFs passed
    bool plain = true;         // false: the span holds a CR not followed by LF, a Ctrl-Z, or a line
                               // that may exceed the maximum length; only record reading is exact there
};

// Walks [begin, end) until `wanted` LFs were passed. longLineChunks: a run of this many 64-byte
// pieces without an LF marks the span as not plain (the shortest over-long line holds such a run).
LineSpan ScanLines(const char* begin, const char* end, int64_t wanted, int longLineChunks);

// Number of LF bytes in [begin, end).
int64_t CountLines(const char* begin, const char* end);

// First occurrence of needle[0..length) in [begin, end), or nullptr. rare1 and rare2 are offsets of
// two bytes of the needle that seldom occur in text (the fast filter compares those first).
const char* FindLiteral(const char* begin, const char* end, const char* needle, size_t length, size_t rare1,
                        size_t rare2);

// Two bytes at fixed offsets from a candidate position. A fold of 0x20 lets an ASCII letter match in
// either case (byte is then the lower-case letter); 0 compares exactly.
struct RarePair
{
    uint32_t offset1 = 0;
    uint32_t offset2 = 0;
    uint8_t byte1 = 0;
    uint8_t byte2 = 0;
    uint8_t fold1 = 0;
    uint8_t fold2 = 0;
};

// What FindCandidate looks for: positions where any of the pairs holds, each confirmed by accept.
struct CandidateFilter
{
    static constexpr int MaxPairs = 8;
    RarePair pairs[MaxPairs];
    int count = 0;
    uint32_t reach = 1; // the largest offset of any pair, at least 1
    // A position where some pair holds; true keeps it. [begin, end) is the range being walked.
    bool (*accept)(const void* context, const char* at, const char* begin, const char* end) = nullptr;
    const void* context = nullptr;
};

// Where FindCandidate stopped.
struct FilterStop
{
    enum class Kind
    {
        Candidate, // at: an accepted position; lines: LFs before it
        Counted,   // at: just after the wanted-th LF; lines == wanted
        End,       // at: end; lines: LFs in the range (fewer than wanted)
        Irregular  // at: the start of a line that may hold a lone CR, a Ctrl-Z or too many bytes;
                   // lines: LFs before it. Only record reading is exact on that line.
    };
    Kind kind = Kind::End;
    const char* at = nullptr;
    int64_t lines = 0;
    const char* lineStart = nullptr; // Candidate: the start of its line
};

// One pass over whole LF-ended lines [begin, end) (begin starts a line, end follows an LF) that counts
// LFs and looks for candidates at once. Stops at the first accepted candidate, at the wanted-th LF, or
// before a line that is not plain (maxLine: a line of that many bytes before its LF may be over-long),
// whichever comes first in the text.
FilterStop FindCandidate(const char* begin, const char* end, int64_t wanted, int64_t maxLine,
                         const CandidateFilter& filter);

// The two passes of the swept block scan. IndexLines marks the LFs of whole LF-ended lines
// [begin, end) in bits (bit i % 64 of bits[i / 64] for the byte at begin + i; words = (end - begin +
// 63) / 64 of them), sets before[w] to the number of LFs in the words before w (w = 0..words, so
// before[words] is the total; fewer than 2^32 LFs) and checks that every line is plain: false when
// one may hold a lone CR or a Ctrl-Z, or may be over-long (a run of longLineChunks 64-byte pieces
// without an LF); the bits and counts are then incomplete.
bool IndexLines(const char* begin, const char* end, int longLineChunks, uint64_t* bits, uint32_t* before);

// IndexLines and, in the same pass, the places where some pair of the filter holds with both its bytes
// before end, as a list of the 64-byte pieces holding any in text order: *pairCount entries, entry k
// the piece pairWords[k] (the bytes from begin + 64 * pairWords[k]) with bit i of pairMasks[k] set for
// a place at its byte i. Both lists need room for as many entries as bits has words.
bool IndexLinesPairs(const char* begin, const char* end, int longLineChunks, const CandidateFilter& filter,
                     uint64_t* bits, uint32_t* before, uint64_t* pairMasks, uint32_t* pairWords,
                     int64_t* pairCount);

// The builds of the byte passes, plainest first.
enum class Level
{
    Portable,
    Avx2,
    Avx512
};

// Test knob: the byte passes use no build above `highest` (the results must not change).
void LimitLevel(Level highest);
// Shorthand for LimitLevel(Portable) or for lifting the limit.
void ForcePortable(bool on);
// The build in use for the passes that have one of that level.
Level CurrentLevel();

// How often a byte turns up in catalog text, roughly: higher is commoner (upper-case letters rarer
// than lower-case ones).
int Commonness(unsigned char c);

// True when the vectorised versions are in use (for the benchmark's notes and the tests' names).
bool Vectorised();

} // namespace ByteScan
