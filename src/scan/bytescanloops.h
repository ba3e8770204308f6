#pragma once

// The loops shared by the portable and the AVX2 build of the byte passes. Included by exactly those
// two files, each with its own ChunkMasks; everything here has internal linkage so the two builds
// never mix. No other header may be included here: an inline function compiled with AVX2 could be
// picked by the linker for the portable build.

#include "bytescan.h"

namespace {

// ChunkMasks::get(p, lf, cr, sub) sets bit i of each mask when p[i] is LF, CR, Ctrl-Z (64 bytes).
template <typename ChunkMasks>
inline ByteScan::LineSpan scanLinesLoop(const char* begin, const char* end, int64_t wanted,
                                        int longLineChunks)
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
        if (p[rare1] == needle[rare1] && p[rare2] == needle[rare2] &&
            __builtin_memcmp(p, needle, length) == 0)
            return p;
    }
    return nullptr;
}

// Whether any pair of the filter holds at `at` (the pairs' bytes must lie before end).
inline bool pairsHoldAt(const ByteScan::CandidateFilter& filter, const char* at, const char* end)
{
    for (int i = 0; i < filter.count; ++i) {
        const ByteScan::RarePair& pair = filter.pairs[i];
        if (end - at > int64_t(pair.offset1) && end - at > int64_t(pair.offset2) &&
            (static_cast<unsigned char>(at[pair.offset1]) | pair.fold1) == pair.byte1 &&
            (static_cast<unsigned char>(at[pair.offset2]) | pair.fold2) == pair.byte2)
            return true;
    }
    return false;
}

// The wanted-th set bit of mask (1 = the lowest); mask holds at least that many.
inline int nthBit(uint64_t mask, int64_t wanted)
{
    for (; wanted > 1; --wanted)
        mask &= mask - 1;
    return __builtin_ctzll(mask);
}

// LF counting, the plain-line checks and the candidate search in one walk over 64-byte pieces.
// ChunkMasks as above; Sieve(filter).candidates(p) gives the mask of offsets i in [0, 64) where some
// pair holds at p + i (it may read up to p + 63 + filter.reach).
template <typename ChunkMasks, typename Sieve>
inline ByteScan::FilterStop findCandidateLoop(const char* begin, const char* end, int64_t wanted,
                                              int64_t maxLine, const ByteScan::CandidateFilter& filter)
{
    using Kind = ByteScan::FilterStop::Kind;
    const Sieve sieve(filter);
    const int64_t reach = int64_t(filter.reach);
    int64_t lines = 0;
    const char* lineStart = begin;
    const char* p = begin;
    for (; end - p >= 64 + reach; p += 64) {
        uint64_t lf, cr, sub;
        if (ChunkMasks::lineFeeds(p, lf)) {
            ChunkMasks::get(p, lf, cr, sub);
            // A CR is harmless only right before an LF (a CR LF line end); p[64] exists as reach >= 1.
            uint64_t lone = cr & ~(lf >> 1);
            if ((lone >> 63) && p[64] == '\n')
                lone &= ~(uint64_t(1) << 63);
            if (sub || lone)
                return {Kind::Irregular, lineStart, lines};
        }
        // Lines inside one piece are short; only the one that reaches into it from before may be long.
        const char* const firstLf = lf ? p + __builtin_ctzll(lf) : p + 64;
        if (firstLf - lineStart >= maxLine)
            return {Kind::Irregular, lineStart, lines};
        uint64_t candidates = sieve.candidates(p);
        const int count = __builtin_popcountll(lf);
        const int boundary = count >= wanted - lines ? nthBit(lf, wanted - lines) : 64;
        while (candidates) {
            const int at = __builtin_ctzll(candidates);
            if (at > boundary)
                break;
            if (filter.accept(filter.context, p + at, begin, end)) {
                const uint64_t before = at ? lf & (~uint64_t(0) >> (64 - at)) : 0;
                return {Kind::Candidate, p + at, lines + __builtin_popcountll(before),
                        before ? p + 64 - __builtin_clzll(before) : lineStart};
            }
            candidates &= candidates - 1;
        }
        if (boundary < 64)
            return {Kind::Counted, p + boundary + 1, wanted};
        lines += count;
        if (lf)
            lineStart = p + 64 - __builtin_clzll(lf);
    }
    for (; p < end; ++p) {
        if (pairsHoldAt(filter, p, end) && filter.accept(filter.context, p, begin, end))
            return {Kind::Candidate, p, lines, lineStart};
        const char c = *p;
        if (c == '\n') {
            if (p - lineStart >= maxLine)
                return {Kind::Irregular, lineStart, lines};
            lineStart = p + 1;
            if (++lines == wanted)
                return {Kind::Counted, p + 1, lines};
        } else if (c == 26 || (c == '\r' && (p + 1 == end || p[1] != '\n'))) {
            return {Kind::Irregular, lineStart, lines};
        }
    }
    return {Kind::End, end, lines};
}

// The first pass of the swept scan: the LF bitmap and the plain-line checks, branch-free per piece
// except for the (never taken, on clean text) exit. ChunkMasks as above.
template <typename ChunkMasks>
inline bool indexLinesLoop(const char* begin, const char* end, int longLineChunks, uint64_t* bits,
                           uint32_t* before)
{
    int64_t run = 0; // 64-byte pieces since the last LF
    uint32_t total = 0;
    const char* p = begin;
    for (; end - p >= 64; p += 64) {
        uint64_t lf, cr, sub;
        ChunkMasks::get(p, lf, cr, sub);
        *bits++ = lf;
        *before++ = total;
        total += uint32_t(__builtin_popcountll(lf));
        // A CR is harmless only right before an LF (a CR LF line end).
        const uint64_t lfAfter = (lf >> 1) | (end - p > 64 && p[64] == '\n' ? uint64_t(1) << 63 : 0);
        run = (run + 1) & -int64_t(lf == 0);
        if ((sub | (cr & ~lfAfter)) != 0 || run >= longLineChunks)
            return false;
    }
    // The last piece: a long line ending here already showed its run of pieces above.
    uint64_t lf = 0;
    for (int i = 0; p + i < end; ++i) {
        const char c = p[i];
        if (c == '\n')
            lf |= uint64_t(1) << i;
        else if (c == 26 || (c == '\r' && (p + i + 1 == end || p[i + 1] != '\n')))
            return false;
    }
    if (p < end) {
        *bits = lf;
        *before++ = total;
        total += uint32_t(__builtin_popcountll(lf));
    }
    *before = total;
    return true;
}

// Both passes of the swept scan in one walk: the LF bitmap and the plain-line checks as indexLinesLoop,
// and the places where some pair of the filter holds (with both its bytes before end) as the list
// described at ByteScan::IndexLinesPairs. Sieve as for findCandidateLoop.
template <typename ChunkMasks, typename Sieve>
inline bool indexLinesPairsLoop(const char* begin, const char* end, int longLineChunks,
                                const ByteScan::CandidateFilter& filter, uint64_t* bits, uint32_t* before,
                                uint64_t* pairMasks, uint32_t* pairWords, int64_t* pairCount)
{
    int64_t listed = 0;
    uint32_t word = 0;
    // Every piece is written at the list's end and kept only when it holds a place: no branch.
    const auto list = [&](uint64_t found) {
        pairMasks[listed] = found;
        pairWords[listed] = word++;
        listed += found != 0;
    };
    const Sieve sieve(filter);
    const int64_t reach = int64_t(filter.reach);
    int64_t run = 0; // 64-byte pieces since the last LF
    uint32_t total = 0;
    const char* p = begin;
    // The sieve reads up to p + 63 + reach; p[64] exists as reach >= 1.
    for (; end - p >= 64 + reach; p += 64) {
        uint64_t lf, cr, sub;
        ChunkMasks::get(p, lf, cr, sub);
        *bits++ = lf;
        list(sieve.candidates(p));
        *before++ = total;
        total += uint32_t(__builtin_popcountll(lf));
        // A CR is harmless only right before an LF (a CR LF line end).
        const uint64_t lfAfter = (lf >> 1) | (p[64] == '\n' ? uint64_t(1) << 63 : 0);
        run = (run + 1) & -int64_t(lf == 0);
        if ((sub | (cr & ~lfAfter)) != 0 || run >= longLineChunks)
            return false;
    }
    // The last pieces, byte by byte.
    for (; p < end; p += 64) {
        uint64_t lf = 0;
        uint64_t found = 0;
        const int64_t size = end - p < 64 ? end - p : 64;
        for (int i = 0; i < size; ++i) {
            const char c = p[i];
            if (c == '\n')
                lf |= uint64_t(1) << i;
            else if (c == 26 || (c == '\r' && (p + i + 1 == end || p[i + 1] != '\n')))
                return false;
            if (pairsHoldAt(filter, p + i, end))
                found |= uint64_t(1) << i;
        }
        *bits++ = lf;
        list(found);
        *before++ = total;
        total += uint32_t(__builtin_popcountll(lf));
        run = (run + 1) & -int64_t(lf == 0);
        // A piece cut short by the end holds the final LF, so only whole pieces lengthen a run.
        if (size == 64 && run >= longLineChunks)
            return false;
    }
    *before = total;
    *pairCount = listed;
    return true;
}

} // namespace
