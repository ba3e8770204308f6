/*
 * Picks, for each limit level, which build of each byte pass to run, and supplies the portable
 * build that works on 64-bit words. The ByteScan entry points only forward to a Dispatch table of
 * function pointers, built from the processor's features and the level limit. The portable build
 * turns eight-byte words into per-byte match flags with carry-free arithmetic. It gathers those
 * flags into the 64-bit piece masks that the shared loops in bytescanloops.h expect. LimitLevel
 * and ForcePortable only change which prebuilt table later calls use.
 */
#include "bytescan.h"

#include "bytescanloops.h"
#include "processorfeatures.h"

#include <cstring>

#ifdef TOLVANE_BYTESCAN_AVX2
namespace ByteScan {
LineSpan ScanLinesAvx2(const char* begin, const char* end, int64_t wanted, int longLineChunks);
int64_t CountLinesAvx2(const char* begin, const char* end);
const char* FindLiteralAvx2(const char* begin, const char* end, const char* needle, size_t length,
                            size_t rare1, size_t rare2);
FilterStop FindCandidateAvx2(const char* begin, const char* end, int64_t wanted, int64_t maxLine,
                             const CandidateFilter& filter);
bool IndexLinesAvx2(const char* begin, const char* end, int longLineChunks, uint64_t* bits, uint32_t* before);
bool IndexLinesPairsAvx2(const char* begin, const char* end, int longLineChunks,
                         const CandidateFilter& filter, uint64_t* bits, uint32_t* before, uint64_t* pairMasks,
                         uint32_t* pairWords, int64_t* pairCount);
} // namespace ByteScan
#endif

#ifdef TOLVANE_BYTESCAN_AVX512
namespace ByteScan {
// Only ScanLines, FindCandidate and the two index passes have an AVX-512 build; counting and the
// literal search keep their AVX2 build.
LineSpan ScanLinesAvx512(const char* begin, const char* end, int64_t wanted, int longLineChunks);
FilterStop FindCandidateAvx512(const char* begin, const char* end, int64_t wanted, int64_t maxLine,
                               const CandidateFilter& filter);
bool IndexLinesAvx512(const char* begin, const char* end, int longLineChunks, uint64_t* bits, uint32_t* before);
bool IndexLinesPairsAvx512(const char* begin, const char* end, int longLineChunks,
                           const CandidateFilter& filter, uint64_t* bits, uint32_t* before,
                           uint64_t* pairMasks, uint32_t* pairWords, int64_t* pairCount);
} // namespace ByteScan
#endif

namespace {

constexpr uint64_t Ones = 0x0101010101010101ULL;
constexpr uint64_t Highs = 0x8080808080808080ULL;

// 0x80 in every byte of word that equals byte, 0 elsewhere (exact: no borrow between bytes).
inline uint64_t equalBytes(uint64_t word, unsigned char byte)
{
    // x has a zero lane exactly where word held byte. Adding 0x7F to a lane's low seven bits sets
    // its top bit when any of them is set, and never carries into the next lane (at most 0x7F +
    // 0x7F = 0xFE). OR-ing x brings in the lane's own top bit, so only all-zero lanes keep it
    // clear. Example: lane 0x00 gives 0x7F, inverted 0x80; lane 0x80 gives 0xFF, inverted 0.
    const uint64_t x = word ^ (Ones * byte);
    return ~(((x & ~Highs) + ~Highs) | x) & Highs;
}

// Gathers the high bits of the eight bytes into eight bits, byte 0 lowest.
inline uint64_t gather(uint64_t highs)
{
    // Lane k's flag, moved to bit 8k, is multiplied so that it lands on bit 56 + k. Example: a
    // flag only in lane 2 (0x800000) gives 0b100.
    return ((highs >> 7) * 0x0102040810204080ULL) >> 56;
}

inline uint64_t load(const char* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The portable build: eight bytes at a time.
struct WordMasks
{
    // Eight words make one 64-byte piece; word i fills bits 8i..8i+7, so bit n of each mask stands
    // for p[n].
    static void get(const char* p, uint64_t& lf, uint64_t& cr, uint64_t& sub)
    {
        lf = cr = sub = 0;
        for (int i = 0; i < 8; ++i) {
            const uint64_t word = load(p + 8 * i);
            lf |= gather(equalBytes(word, '\n')) << (8 * i);
            cr |= gather(equalBytes(word, '\r')) << (8 * i);
            sub |= gather(equalBytes(word, 26)) << (8 * i);
        }
    }
    // The LF mask; true when the piece holds a CR or a Ctrl-Z.
    static bool lineFeeds(const char* p, uint64_t& lf)
    {
        uint64_t cr, sub;
        get(p, lf, cr, sub);
        return (cr | sub) != 0;
    }
};

// The portable sieve: bit i set where some pair holds at p + i. It keeps a reference, so the
// filter must outlive the sieve.
class WordSieve
{
public:
    explicit WordSieve(const ByteScan::CandidateFilter& filter) : m_filter(filter) {}
    uint64_t candidates(const char* p) const
    {
        uint64_t mask = 0;
        for (int j = 0; j < m_filter.count; ++j) {
            const ByteScan::RarePair& pair = m_filter.pairs[j];
            for (int i = 0; i < 8; ++i) {
                // With fold 0x20 every lane gets 0x20 set, so 'A' (0x41) reads as 'a' (0x61) and
                // meets a lower-case byte1; with fold 0 the compare is exact. Loads reach p + 63 +
                // the offset.
                const uint64_t first = load(p + 8 * i + pair.offset1) | (Ones * pair.fold1);
                const uint64_t second = load(p + 8 * i + pair.offset2) | (Ones * pair.fold2);
                mask |= gather(equalBytes(first, pair.byte1) & equalBytes(second, pair.byte2)) << (8 * i);
            }
        }
        return mask;
    }

private:
    const ByteScan::CandidateFilter& m_filter;
};

class WordFinder
{
public:
    WordFinder(char first, char second)
        : m_first(static_cast<unsigned char>(first)), m_second(static_cast<unsigned char>(second))
    {
    }
    // Bit i set where p[i + rare1] and p[i + rare2] equal the two rare bytes; each bit is only a
    // candidate that findLiteralLoop compares in full.
    uint64_t candidates(const char* p, size_t rare1, size_t rare2) const
    {
        uint64_t mask = 0;
        for (int i = 0; i < 8; ++i) {
            const uint64_t both =
                equalBytes(load(p + 8 * i + rare1), m_first) & equalBytes(load(p + 8 * i + rare2), m_second);
            mask |= gather(both) << (8 * i);
        }
        return mask;
    }

private:
    unsigned char m_first;
    unsigned char m_second;
};

ByteScan::LineSpan ScanLinesWords(const char* begin, const char* end, int64_t wanted, int longLineChunks)
{
    return scanLinesLoop<WordMasks>(begin, end, wanted, longLineChunks);
}

int64_t CountLinesWords(const char* begin, const char* end)
{
    int64_t total = 0;
    const char* p = begin;
    for (; end - p >= 8; p += 8)
        total += __builtin_popcountll(equalBytes(load(p), '\n'));
    for (; p < end; ++p)
        total += *p == '\n';
    return total;
}

const char* FindLiteralWords(const char* begin, const char* end, const char* needle, size_t length,
                             size_t rare1, size_t rare2)
{
    return findLiteralLoop<WordFinder>(begin, end, needle, length, rare1, rare2);
}

ByteScan::FilterStop FindCandidateWords(const char* begin, const char* end, int64_t wanted, int64_t maxLine,
                                        const ByteScan::CandidateFilter& filter)
{
    return findCandidateLoop<WordMasks, WordSieve>(begin, end, wanted, maxLine, filter);
}

bool IndexLinesWords(const char* begin, const char* end, int longLineChunks, uint64_t* bits, uint32_t* before)
{
    return indexLinesLoop<WordMasks>(begin, end, longLineChunks, bits, before);
}

bool IndexLinesPairsWords(const char* begin, const char* end, int longLineChunks,
                          const ByteScan::CandidateFilter& filter, uint64_t* bits, uint32_t* before,
                          uint64_t* pairMasks, uint32_t* pairWords, int64_t* pairCount)
{
    return indexLinesPairsLoop<WordMasks, WordSieve>(begin, end, longLineChunks, filter, bits, before,
                                                     pairMasks, pairWords, pairCount);
}

using ByteScan::Level;

// Each pass takes the highest build it has that the processor runs and the limit allows.
struct Dispatch
{
    decltype(&ScanLinesWords) scanLines = ScanLinesWords;
    decltype(&CountLinesWords) countLines = CountLinesWords;
    decltype(&FindLiteralWords) findLiteral = FindLiteralWords;
    decltype(&FindCandidateWords) findCandidate = FindCandidateWords;
    decltype(&IndexLinesWords) indexLines = IndexLinesWords;
    decltype(&IndexLinesPairsWords) indexLinesPairs = IndexLinesPairsWords;
    Level level = Level::Portable;

    explicit Dispatch(Level highest)
    {
        [[maybe_unused]] const ProcessorFeatures& cpu = ProcessorFeatures::get();
#ifdef TOLVANE_BYTESCAN_AVX2
        if (highest >= Level::Avx2 && cpu.avx2 && cpu.bmi1 && cpu.popcnt) {
            scanLines = ByteScan::ScanLinesAvx2;
            countLines = ByteScan::CountLinesAvx2;
            findLiteral = ByteScan::FindLiteralAvx2;
            findCandidate = ByteScan::FindCandidateAvx2;
            indexLines = ByteScan::IndexLinesAvx2;
            indexLinesPairs = ByteScan::IndexLinesPairsAvx2;
            level = Level::Avx2;
        }
#endif
#ifdef TOLVANE_BYTESCAN_AVX512
        // AVX-512 is tried only on top of AVX2 (level == Level::Avx2), so its table always keeps
        // the AVX2 CountLines and FindLiteral. Example: a limit of Avx2 on an AVX-512 processor
        // stops after the first block.
        if (level == Level::Avx2 && highest >= Level::Avx512 && cpu.avx512f && cpu.avx512bw) {
            scanLines = ByteScan::ScanLinesAvx512;
            findCandidate = ByteScan::FindCandidateAvx512;
            indexLines = ByteScan::IndexLinesAvx512;
            indexLinesPairs = ByteScan::IndexLinesPairsAvx512;
            level = Level::Avx512;
        }
#endif
        (void)highest;
    }
};

Level limit = Level::Avx512;

const Dispatch& dispatch()
{
    // All three tables are built on the first call, whatever the limit then is; later calls only
    // pick one, so a limit change never rebuilds a table.
    static const Dispatch best(Level::Avx512);
    static const Dispatch avx2(Level::Avx2);
    static const Dispatch portable(Level::Portable);
    switch (limit) {
    case Level::Portable:
        return portable;
    case Level::Avx2:
        return avx2;
    case Level::Avx512:
        break;
    }
    return best;
}

} // namespace

namespace ByteScan {

LineSpan ScanLines(const char* begin, const char* end, int64_t wanted, int longLineChunks)
{
    return dispatch().scanLines(begin, end, wanted, longLineChunks);
}

int64_t CountLines(const char* begin, const char* end)
{
    return dispatch().countLines(begin, end);
}

const char* FindLiteral(const char* begin, const char* end, const char* needle, size_t length, size_t rare1,
                        size_t rare2)
{
    // A one-byte needle goes to memchr; rare1 and rare2 are not used then.
    if (length == 1)
        return static_cast<const char*>(std::memchr(begin, needle[0], size_t(end - begin)));
    return dispatch().findLiteral(begin, end, needle, length, rare1, rare2);
}

FilterStop FindCandidate(const char* begin, const char* end, int64_t wanted, int64_t maxLine,
                         const CandidateFilter& filter)
{
    return dispatch().findCandidate(begin, end, wanted, maxLine, filter);
}

bool IndexLines(const char* begin, const char* end, int longLineChunks, uint64_t* bits, uint32_t* before)
{
    return dispatch().indexLines(begin, end, longLineChunks, bits, before);
}

bool IndexLinesPairs(const char* begin, const char* end, int longLineChunks, const CandidateFilter& filter,
                     uint64_t* bits, uint32_t* before, uint64_t* pairMasks, uint32_t* pairWords,
                     int64_t* pairCount)
{
    return dispatch().indexLinesPairs(begin, end, longLineChunks, filter, bits, before, pairMasks, pairWords,
                                      pairCount);
}

void LimitLevel(Level highest)
{
    limit = highest;
}

void ForcePortable(bool on)
{
    // Off lifts the limit to Avx512, the same as no limit at all, not to the limit in force
    // before.
    limit = on ? Level::Portable : Level::Avx512;
}

Level CurrentLevel()
{
    // With AVX-512 in use, CountLines and FindLiteral still run their AVX2 build, so this names
    // the highest build any pass uses.
    return dispatch().level;
}

// How often a byte turns up in catalog text, roughly: higher is commoner.
int Commonness(unsigned char c)
{
    static constexpr char ByFrequency[] = " etaoinsrhldcumfpgwybvkxjqz";
    const unsigned char lower = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
    // strchr would also find the string's terminating null for '\0', so that byte is kept out and
    // falls through to the last case.
    if (lower != '\0') {
        if (const char* found = std::strchr(ByFrequency, lower))
            return 100 - 2 * int(found - ByFrequency) - (lower != c ? 10 : 0);
    }
    if (c >= '0' && c <= '9')
        return 60;
    if (c >= 0x80)
        return 40;
    return 20;
}

bool Vectorised()
{
    return dispatch().level != Level::Portable;
}

} // namespace ByteScan
