#pragma once

// The loops shared by the portable and the AVX2 build of the byte passes. Included by exactly those
// two files, each with its own ChunkMasks; everything here has internal linkage so the two builds
// never mix. No other header may be included here: an inline function compiled with AVX2 could be
// picked by the linker for the portable build.

#include "bytescan.h"

namespace {

// ChunkMasks::get(p, lf, cr, sub) sets bit i of each mask when p[i] is LF, CR, Ctrl-Z (64 bytes).
template <typename ChunkMasks>
inline ByteScan::LineSpan scanLinesLoop(const char* begin, const char* end, int64_t wanted, int longLineChunks)
{
    ByteScan::LineSpan span;
    int run = 0;
    const char* p = begin;
    for (; end - p >= 64; p += 64) {
        uint64_t lf, cr, sub;
        ChunkMasks::get(p, lf, cr, sub);
        if (sub)
            span.plain = false;
        if (cr) {
            // A CR is harmless to the block search only right before an LF (a CR LF line end).
            uint64_t lone = cr & ~(lf >> 1);
            if ((lone >> 63) && end - p > 64 && p[64] == '\n')
                lone &= ~(uint64_t(1) << 63);
            if (lone)
                span.plain = false;
        }
        if (!lf) {
            if (++run >= longLineChunks)
                span.plain = false;
            continue;
        }
        run = 0;
        const int count = __builtin_popcountll(lf);
        if (span.lines + count >= wanted) {
            for (int64_t skip = wanted - span.lines - 1; skip > 0; --skip)
                lf &= lf - 1;
            span.lines = wanted;
            span.end = p + __builtin_ctzll(lf) + 1;
            return span;
        }
        span.lines += count;
    }
    for (; p < end; ++p) {
        if (*p == '\n') {
            if (++span.lines == wanted) {
                span.end = p + 1;
                return span;
            }
        } else if (*p == 26 || (*p == '\r' && (p + 1 == end || p[1] != '\n'))) {
            span.plain = false;
        }
    }
    span.end = end;
    return span;
}

// Candidate filter on two rare bytes of the needle, then a full compare. Finder::candidates(p,
// first, last) gives the 64-bit mask of offsets i in p[0..64) where p[i+rare1] and p[i+rare2] match.
template <typename Finder>
inline const char* findLiteralLoop(const char* begin, const char* end, const char* needle, size_t length,
                                   size_t rare1, size_t rare2)
{
    if (size_t(end - begin) < length)
        return nullptr;
    const char* const last = end - length; // last possible start
    const char* p = begin;
    const Finder finder(needle[rare1], needle[rare2]);
    // Loads reach p + rare + 63 < p + length + 63; stay inside [begin, end).
    for (; last - p >= 64; p += 64) {
        uint64_t mask = finder.candidates(p, rare1, rare2);
        while (mask) {
            const char* candidate = p + __builtin_ctzll(mask);
            if (__builtin_memcmp(candidate, needle, length) == 0)
                return candidate;
            mask &= mask - 1;
        }
    }
    for (; p <= last; ++p) {
        if (p[rare1] == needle[rare1] && p[rare2] == needle[rare2] && __builtin_memcmp(p, needle, length) == 0)
            return p;
    }
    return nullptr;
}

} // namespace
