#include "prefilter.h"

#include "keywordsyntax.h"
#include "regularexpression.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The grammar of a keyword's expression (see TranslateKeyword) with synonyms as "|" alternatives:
// plain bytes, the punctuation escaped with a backslash, "." and "(?:.*)". Anything else (a synonym
// written as an expression of its own) is not analysed.
using KeywordSyntax::AnyRun;
using KeywordSyntax::isPlainByte;

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct Alternative
{
    QList<QByteArray> segments{QByteArray()}; // the texts between wildcards
    QList<bool> single; // for each wildcard in order: "." (one character) rather than "(?:.*)"
};

// Splits the expression into its alternatives; false when it is outside the keyword grammar.
bool split(QByteArrayView expression, QList<Alternative>* alternatives)
{
    alternatives->append(Alternative());
    qsizetype i = 0;
    while (i < expression.size()) {
        Alternative& current = alternatives->last();
        const char c = expression[i];
        if (c == '|') {
            alternatives->append(Alternative());
            ++i;
        } else if (c == '\\' && i + 1 < expression.size() && KeywordSyntax::isEscaped(expression[i + 1])) {
            current.segments.last() += expression[i + 1];
            i += 2;
        } else if (c == '.' || (c == '(' && expression.sliced(i).startsWith(AnyRun))) {
            current.single.append(c == '.');
            current.segments.append(QByteArray());
            i += c == '.' ? 1 : AnyRun.size();
        } else if (isPlainByte(c)) {
            current.segments.last() += c;
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

bool isAscii(const QByteArray& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

int caselessCommonness(char c)
{
    const char lower = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
    return ByteScan::Commonness(static_cast<unsigned char>(lower));
}

} // namespace

bool Prefilter::FoldsWithinAscii(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 && c != 'k' && c != 'K' && c != 's' && c != 'S';
}

bool Prefilter::bestRun(const QByteArray& segment, bool caseless, Needle* needle)
{
    // A run is ASCII: a record that is not UTF-8 is matched as its Windows-1252 text, which holds an
    // ASCII run exactly where its bytes do, and no other run. In caseless mode a run also stops at any
    // byte whose matches may be other bytes (or more of them).
    const auto usable = [caseless](char c) {
        return caseless ? FoldsWithinAscii(c) : static_cast<unsigned char>(c) < 0x80;
    };
    const auto commonness = [caseless](char c) {
        return caseless ? caselessCommonness(c) : ByteScan::Commonness(static_cast<unsigned char>(c));
    };
    bool found = false;
    for (qsizetype start = 0; start < segment.size();) {
        qsizetype stop = start;
        while (stop < segment.size() && usable(segment[stop]))
            ++stop;
        if (stop - start >= 2) {
            // The rarest byte, then the rarest at another offset.
            qsizetype rare1 = start;
            for (qsizetype i = start; i < stop; ++i)
                rare1 = commonness(segment[i]) < commonness(segment[rare1]) ? i : rare1;
            qsizetype rare2 = rare1 == start ? start + 1 : start;
            for (qsizetype i = start; i < stop; ++i)
                rare2 = i != rare1 && commonness(segment[i]) < commonness(segment[rare2]) ? i : rare2;
            const int score = commonness(segment[rare1]) + commonness(segment[rare2]);
            if (!found || score < needle->score ||
                (score == needle->score && stop - start > needle->run.size())) {
                found = true;
                needle->score = score;
                needle->run = segment.mid(start, stop - start);
                needle->runOffset = start;
                const auto pairByte = [&](qsizetype i, uint8_t* byte, uint8_t* fold) {
                    *fold = caseless && isAsciiLetter(segment[i]) ? 0x20 : 0;
                    *byte = static_cast<unsigned char>(segment[i]) | *fold;
                };
                needle->pair.offset1 = uint32_t(rare1 - start);
                needle->pair.offset2 = uint32_t(rare2 - start);
                pairByte(rare1, &needle->pair.byte1, &needle->pair.fold1);
                pairByte(rare2, &needle->pair.byte2, &needle->pair.fold2);
            }
        }
        start = stop + 1;
    }
    return found;
}

bool Prefilter::needlesOf(QByteArrayView expression, bool caseless, QList<Needle>* needles)
{
    QList<Alternative> alternatives;
    if (expression.isEmpty() || !split(expression, &alternatives) ||
        alternatives.size() > ByteScan::CandidateFilter::MaxPairs)
        return false;
    for (const Alternative& alternative : alternatives) {
        Needle needle;
        bool found = false;
        for (const QByteArray& segment : alternative.segments) {
            Needle inSegment;
            if (bestRun(segment, caseless, &inSegment) && (!found || inSegment.score < needle.score)) {
                found = true;
                needle = inSegment;
            }
        }
        if (!found)
            return false;
        if (alternative.single.isEmpty() && isAscii(alternative.segments.first()))
            needle.text = alternative.segments.first();
        if (!alternative.single.isEmpty() &&
            std::all_of(alternative.segments.cbegin(), alternative.segments.cend(), isAscii)) {
            needle.blocks = blocksOf(alternative.segments, alternative.single);
            needle.oneCharacter = alternative.single.contains(true);
        }
        needles->append(needle);
    }
    return true;
}

QList<Prefilter::Block> Prefilter::blocksOf(const QList<QByteArray>& segments, const QList<bool>& single)
{
    QList<Block> blocks;
    Block block;
    const auto close = [&] {
        if (block.bytes.isEmpty())
            return;
        // A "." that ends the block right after text may stand on any byte: after an ASCII byte a
        // character starts in either reading of the line, and it is one character in both.
        const qsizetype last = block.bytes.size() - 1;
        if (last > 0 && block.anyAt[last] && !block.anyAt[last - 1])
            block.anyAt[last] = '\2';
        // The longest text of the block is looked for first.
        qsizetype start = 0;
        for (qsizetype i = 0; i <= block.bytes.size(); ++i) {
            if (i < block.bytes.size() && !block.anyAt[i])
                continue;
            if (i - start > block.anchor.size()) {
                block.anchor = block.bytes.mid(start, i - start);
                block.anchorOffset = start;
            }
            start = i + 1;
        }
        blocks.append(block);
        block = Block();
    };
    for (qsizetype i = 0; i < segments.size(); ++i) {
        block.bytes += segments[i];
        block.anyAt += QByteArray(segments[i].size(), '\0');
        if (i < single.size() && single[i]) {
            block.bytes += '?';
            block.anyAt += '\1';
        } else {
            close();
        }
    }
    return blocks;
}

QList<QByteArray> Prefilter::Runs(QByteArrayView expression, bool caseless)
{
    QList<Needle> needles;
    QList<QByteArray> runs;
    if (needlesOf(expression, caseless, &needles)) {
        for (const Needle& needle : needles)
            runs.append(needle.run);
    }
    return runs;
}

bool Prefilter::prepare(const std::array<RegularExpression*, 3>& exprSlots, int slotCount)
{
    m_needles.clear();
    m_slot = -1;
    int bestScore = 0;
    for (int i = 0; i < slotCount; ++i) {
        const RegularExpression& slot = *exprSlots[i];
        QList<Needle> needles;
        if (needlesOf(slot.GetExpression(), slot.caseInsensitive(), &needles)) {
            int score = 0;
            for (const Needle& needle : needles)
                score += needle.score;
            if (m_slot < 0 || score < bestScore) {
                m_slot = i;
                bestScore = score;
                m_needles = needles;
                m_caseless = slot.caseInsensitive();
            }
        }
        // A record skipped by the filter is never tested by the slots before the filtered one: that
        // is the same only when none of them could have hit a limit on it.
        if (!slot.isKeywordMatched())
            break;
    }
    if (m_slot < 0)
        return false;
    for (Needle& needle : m_needles) {
        needle.runIsText = needle.runOffset == 0 && needle.text == needle.run;
        // Laid out byte by byte as they lie in memory, so a plain load of the text compares.
        unsigned char head[8] = {}, fold[8] = {}, mask[8] = {};
        for (qsizetype i = 0; i < std::min<qsizetype>(needle.run.size(), 8); ++i) {
            const char c = needle.run[i];
            fold[i] = m_caseless && isAsciiLetter(c) ? 0x20 : 0;
            head[i] = static_cast<unsigned char>(c) | fold[i];
            mask[i] = 0xff;
        }
        std::memcpy(&needle.head, head, 8);
        std::memcpy(&needle.fold, fold, 8);
        std::memcpy(&needle.mask, mask, 8);
    }
    m_decidable = std::any_of(m_needles.cbegin(), m_needles.cend(), [](const Needle& needle) {
        return !needle.text.isEmpty() || !needle.blocks.isEmpty();
    });
    m_foldsKelvin = m_foldsLongS = false;
    const auto notePiece = [this](const QByteArray& piece) {
        m_foldsKelvin = m_foldsKelvin || piece.contains('k') || piece.contains('K');
        m_foldsLongS = m_foldsLongS || piece.contains('s') || piece.contains('S');
    };
    for (const Needle& needle : m_needles) {
        notePiece(needle.text);
        // Only texts and "(?:.*)" alternatives are ever refuted.
        for (const Block& block : needle.blocks) {
            if (!needle.oneCharacter)
                notePiece(block.bytes);
        }
    }
    m_filter = ByteScan::CandidateFilter();
    m_filter.count = int(m_needles.size());
    for (int j = 0; j < m_filter.count; ++j) {
        m_filter.pairs[j] = m_needles[j].pair;
        m_filter.reach = std::max({m_filter.reach, m_needles[j].pair.offset1, m_needles[j].pair.offset2});
    }
    m_filter.accept = &Prefilter::accept;
    m_filter.context = this;
    return true;
}

bool Prefilter::accept(const void* context, const char* at, const char* begin, const char* end)
{
    const auto* self = static_cast<const Prefilter*>(context);
    self->m_lastVerdict = self->check(at, begin, end);
    return self->m_lastVerdict != Verdict::None;
}

Prefilter::Verdict Prefilter::check(const char* at, const char* begin, const char* end) const
{
    Verdict verdict = Verdict::None;
    for (const Needle& needle : m_needles) {
        if (!holdsRun(needle, at, end))
            continue;
        if (needle.runIsText)
            return Verdict::Match;
        if (!needle.text.isEmpty()) {
            // Plain text holds no line feed: found in full, it lies within the candidate's line.
            const char* textStart = at - needle.runOffset;
            if (textStart >= begin && end - textStart >= needle.text.size() && same(textStart, needle.text))
                return Verdict::Match;
        }
        verdict = Verdict::Candidate;
    }
    return verdict;
}

bool Prefilter::holdsRun(const Needle& needle, const char* at, const char* end) const
{
    const qsizetype size = needle.run.size();
    if (end - at < size)
        return false;
    if (end - at < 8)
        return same(at, needle.run);
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if ((((word | needle.fold) ^ needle.head) & needle.mask) != 0)
        return false;
    if (size <= 8)
        return true;
    const QByteArray rest = QByteArray::fromRawData(needle.run.constData() + 8, size - 8);
    return same(at + 8, rest);
}

Prefilter::Verdict Prefilter::decide(QByteArrayView line) const
{
    if (!m_decidable)
        return Verdict::Candidate;
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    // Without regard to case only two characters beyond ASCII fold to ASCII letters: the Kelvin sign
    // (E2 84 AA) to k and the long s (C5 BF) to s. A piece not found proves nothing where the line may
    // hold one of them for a letter of the keyword.
    const auto holds = [&](char byte) { return std::memchr(begin, byte, size_t(line.size())) != nullptr; };
    const bool refutable =
        !m_caseless || ((!m_foldsKelvin || !holds('\xE2')) && (!m_foldsLongS || !holds('\xC5')));
    bool undecided = false;
    for (const Needle& needle : m_needles) {
        if (!needle.blocks.isEmpty()) {
            // The earliest place of each block after the previous one: if any placing works, this one
            // does, and "(?:.*)" matches whatever text lies between.
            const char* p = begin;
            for (const Block& block : needle.blocks) {
                // Without "." a block is all text.
                p = needle.oneCharacter ? findBlock(p, end, block) : findPiece(p, end, block.bytes);
                if (!p)
                    break;
                p += block.bytes.size();
            }
            if (p)
                return Verdict::Match;
            // Not found proves nothing where a "." may stand for a character beyond ASCII.
            undecided = undecided || needle.oneCharacter || !refutable;
        } else if (!needle.text.isEmpty()) {
            if (findPiece(begin, end, needle.text))
                return Verdict::Match;
            undecided = undecided || !refutable;
        } else {
            undecided = true;
        }
    }
    return undecided ? Verdict::Candidate : Verdict::None;
}

// The first place at or after from where the block is, each "." on a byte it may stand on.
const char* Prefilter::findBlock(const char* from, const char* end, const Block& block) const
{
    const qsizetype size = block.bytes.size();
    for (const char* p = from; end - p >= size;) {
        const char* start = p;
        if (!block.anchor.isEmpty()) {
            const char* anchor = findPiece(p + block.anchorOffset, end, block.anchor);
            if (!anchor)
                return nullptr;
            start = anchor - block.anchorOffset;
            if (end - start < size)
                return nullptr;
        }
        if (blockAt(start, block))
            return start;
        p = start + 1;
    }
    return nullptr;
}

bool Prefilter::blockAt(const char* at, const Block& block) const
{
    for (qsizetype i = 0; i < block.bytes.size(); ++i) {
        const char c = at[i];
        if (block.anyAt[i]) {
            if (block.anyAt[i] == '\1' && static_cast<unsigned char>(c) >= 0x80)
                return false;
            continue;
        }
        const char want = block.bytes[i];
        if (c != want && !(m_caseless && isAsciiLetter(want) && (c | 0x20) == (want | 0x20)))
            return false;
    }
    return true;
}

const char* Prefilter::findPiece(const char* from, const char* end, const QByteArray& piece) const
{
    if (!m_caseless) {
        // The first byte by memchr, then the rest: pieces are short and lines are short, where the
        // library's general search costs more in setting up than in searching.
        const size_t rest = size_t(piece.size()) - 1;
        for (const char* p = from; end - p > qsizetype(rest); ++p) {
            p = static_cast<const char*>(std::memchr(p, piece.front(), size_t(end - p) - rest));
            if (!p)
                return nullptr;
            if (std::equal(p + 1, p + 1 + rest, piece.constData() + 1))
                return p;
        }
        return nullptr;
    }
    return findFolded(from, end, piece);
}

// The first place of an ASCII piece without regard to case. Lines hold many near misses of a common
// first letter (the k of kettle in basket, jacket, market), so the first two bytes are compared
// sixteen places at a time: an ASCII letter matches either case when 0x20 is set in both.
const char* Prefilter::findFolded(const char* from, const char* end, const QByteArray& piece) const
{
    const qsizetype size = piece.size();
    const char* const last = end - size; // the last place the piece fits
    if (from > last)
        return nullptr;
    const char* p = from;
#ifdef __SSE2__
    const qsizetype second = size > 1 ? 1 : 0;
    const auto foldOf = [](char c) { return char(isAsciiLetter(c) ? 0x20 : 0); };
    const __m128i fold0 = _mm_set1_epi8(foldOf(piece[0]));
    const __m128i want0 = _mm_set1_epi8(char(piece[0] | foldOf(piece[0])));
    const __m128i fold1 = _mm_set1_epi8(foldOf(piece[second]));
    const __m128i want1 = _mm_set1_epi8(char(piece[second] | foldOf(piece[second])));
    // Sixteen places at once while all of them fit the piece (the second load then stays before end).
    for (; last - p >= 15; p += 16) {
        const auto at = [](const char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
        const __m128i first = _mm_cmpeq_epi8(_mm_or_si128(at(p), fold0), want0);
        const __m128i next = _mm_cmpeq_epi8(_mm_or_si128(at(p + second), fold1), want1);
        for (unsigned found = unsigned(_mm_movemask_epi8(_mm_and_si128(first, next))); found;
             found &= found - 1) {
            if (same(p + __builtin_ctz(found), piece))
                return p + __builtin_ctz(found);
        }
    }
#endif
    for (; p <= last; ++p) {
        if (same(p, piece))
            return p;
    }
    return nullptr;
}

bool Prefilter::same(const char* at, const QByteArray& bytes) const
{
    if (!m_caseless)
        return std::memcmp(at, bytes.constData(), size_t(bytes.size())) == 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char want = bytes[i];
        // Two bytes equal after setting 0x20 are the same ASCII letter in either case.
        if (isAsciiLetter(want) ? (at[i] | 0x20) != (want | 0x20) : at[i] != want)
            return false;
    }
    return true;
}
