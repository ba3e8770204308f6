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

// True when the vectorised versions are in use (for the benchmark's notes and the tests' names).
bool Vectorised();

} // namespace ByteScan
