#include "indexpart.h"

#include "catalogscan.h"
#include "indexformat.h"
#include "piecemarker.h"
#include "recordreader.h"
#include "trigrams.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The read buffer has this many bytes before the bytes read (for the characters before a run of
// text) and after them (the piece marker reads past a run's end). 64: the reads land 64-byte aligned
// in the page-aligned buffer, where the copy from the page cache is fast on every processor.
constexpr size_t Slack = 64;

// Turns a 64 x 64 matrix of bits (row r: rows[r], column c: bit c) over its diagonal, by swapping
// ever smaller blocks of it.
void transpose(uint64_t* rows)
{
    uint64_t mask = 0x00000000FFFFFFFFull;
    for (int width = 32; width; width >>= 1, mask ^= mask << width) {
        for (int k = 0; k < 64; k = ((k | width) + 1) & ~width) {
            const uint64_t swapped = ((rows[k] >> width) ^ rows[k | width]) & mask;
            rows[k | width] ^= swapped;
            rows[k] ^= swapped << width;
        }
    }
}

} // namespace

IndexPart::IndexPart(const ScanOptions& options, const IndexLayout& layout, qint64 firstBlock,
                     qint64 lastBlock)
    : m_limit(qMax(options.maxLineLength, 1) - 1), m_layout(layout), m_firstBlock(firstBlock),
      m_lastBlock(lastBlock), m_block(firstBlock)
{
    for (int c = 0; c < 256; ++c)
        m_kind[size_t(c)] = c >= 0x80 ? High : Text;
    m_kind[26] = CtrlZ;
    if (options.lineDelimiter != '\r')
        m_kind['\r'] = DroppedCr;
    if (RecordReader::DelimiterFindable(options.lineDelimiter))
        m_kind[size_t(options.lineDelimiter)] = Delimiter;
    // A run of text may hold the delimiter and the CR before it: no piece holds either.
    m_breaks = {
        uint8_t(m_kind[size_t(options.lineDelimiter) & 0xFF] == Delimiter ? options.lineDelimiter : '\r'),
        uint8_t('\r')};
    for (int c = 0; c < 256; ++c) {
        const bool breaks = c == m_breaks[0] || c == m_breaks[1];
        m_pieceByte[size_t(c)] = breaks ? uint8_t(0x80) : uint8_t(Trigrams::fold(char(c)));
    }
    m_markPieces = PieceMarker::best(m_layout.bucketBits);
}

bool IndexPart::read(int fd, qint64 start, qint64 size, const std::atomic<bool>* stop,
                     const GroupSink& groups)
{
    m_groups = &groups;
    // What the reading works in, only while it reads: a builder keeps many parts. The buckets, and
    // the slot the piece marker sends what is no piece to.
    m_marks.assign((size_t(1) << m_layout.bucketBits) + 1, 0);
    m_staged.assign(size_t(1) << m_layout.bucketBits, 0); // 64 blocks of a bit a bucket
    m_groupWords.assign(m_staged.size(), 0);
    m_buffer = ReadBuffer::borrow(size_t(m_layout.readSize) + 2 * Slack);
    // Cleared, as a new one was: the marker reads a little past the bytes read.
    std::memset(m_buffer.data(), 0, size_t(m_layout.readSize) + 2 * Slack);
    m_attention.assign(size_t(m_layout.readSize) / 64 + 1, 0);
    m_delimiters.assign(m_attention.size(), 0);
    m_crs.assign(m_attention.size(), 0);
    const bool read = readAll(fd, start, size, stop) && !m_refused;
    m_groups = nullptr;
    m_marks = {};
    m_staged = {};
    m_groupWords = {};
    // Kept by the thread for its next part.
    ReadBuffer::giveBack(std::move(m_buffer));
    m_attention = {};
    m_delimiters = {};
    m_crs = {};
    return read;
}

bool IndexPart::readAll(int fd, qint64 start, qint64 size, const std::atomic<bool>* stop)
{
    m_at = start;
    m_recordStart = start;
    m_starts.assign(1, start);
    // Blocks that a line longer than a block spans up to here are empty.
    while (start >= (m_block + 1) * m_layout.blockSize && !done())
        endBlock(start);
    while (m_at < size && !m_ended && !done()) {
        if ((stop && stop->load(std::memory_order_relaxed)) || m_refused)
            return false;
        const ssize_t got =
            ::pread(fd, m_buffer.data() + Slack, size_t(qMin<qint64>(m_layout.readSize, size - m_at)), m_at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        feed(size_t(got), size);
    }
    if (!m_ended && !done()) {
        if (m_lastBlock >= 0)
            return false; // the catalog ended before the part did
        // The last block runs to the catalog's end; bytes after the last delimiter may or may not
        // make a record.
        if (size > m_recordStart)
            m_mustRead = true;
        m_final = true;
        endBlock(size);
    }
    if (m_groupStaged)
        flushGroup();
    return true;
}

// Reads the length bytes just read, on from m_at. The runs of bytes that need no look of their own
// (plain ASCII text, most characters beyond it, the delimiters of records that end no block: nearly
// every byte of a catalog) are marked and counted in bulk; the rest are looked at one at a time.
void IndexPart::feed(size_t length, qint64 size)
{
    const char* begin = m_buffer.data() + Slack;
    classify(begin, length);
    for (size_t at = 0;;) {
        // The rest of a Kelvin sign or long s begun before, one byte at a time.
        for (; at < length && m_folding != Folding::None && uint8_t(begin[at]) >= 0x80; ++at) {
            if (!step(uint8_t(begin[at]), m_at + qint64(at), size))
                return;
        }
        if (at == length)
            break;
        const size_t next = nextSet(m_attention, at, length);
        // The run up to it, cut where a record ends the block.
        for (;;) {
            const qint64 blockEnd = (m_block + 1) * m_layout.blockSize - 1 - m_at;
            const size_t from = qMax(at, size_t(qBound<qint64>(0, blockEnd, qint64(next))));
            const size_t ender = nextSet(m_delimiters, from, next);
            if (ender > at)
                markRun(at, ender);
            if (ender == next)
                break;
            if (!step(uint8_t(begin[ender]), m_at + qint64(ender), size))
                return;
            at = ender + 1;
        }
        if (next == length)
            break;
        if (!step(uint8_t(begin[next]), m_at + qint64(next), size))
            return;
        at = next + 1;
    }
    m_at += qint64(length);
}

// The byte at offset, one that needs a look of its own. False when the reading ends with it (the
// part is done, or a Ctrl-Z ended the catalog); m_at is then where it ends.
bool IndexPart::step(uint8_t byte, qint64 offset, qint64 size)
{
    switch (m_kind[byte]) {
    case Text: // no piece ends at it that markRun() would not mark
        break;
    case Delimiter:
        endRecord(offset, offset + 1);
        if (done()) {
            m_at = offset + 1;
            return false;
        }
        m_run = 0;
        m_folding = Folding::None;
        break;
    case DroppedCr:
        // Not in the record: the characters on either side of it stand side by side there.
        break;
    case CtrlZ:
        // Nothing after it belongs to the catalog: its block is the last and runs to the end.
        m_ended = true;
        m_mustRead = true;
        m_at = offset;
        endBlock(size);
        return false;
    case High:
        if (const char letter = foldHigh(byte, &m_run))
            addPiece(letter);
        break;
    }
    return true;
}

// Sets a bit for each byte of [begin, begin + length): in m_delimiters for a delimiter, in
// m_attention for a byte that needs a look of its own (a Ctrl-Z, a CR the scan drops from a record,
// the first byte of a Kelvin sign or a long s: E2, C5). A CR just before a delimiter ends its record
// as the delimiter does and needs no look of its own.
void IndexPart::classify(const char* begin, size_t length)
{
    const auto* in = reinterpret_cast<const uint8_t*>(begin);
    const auto byteOf = [this](Kind kind, uint8_t otherwise) {
        for (int c = 0; c < 0x80; ++c) {
            if (m_kind[size_t(c)] == kind)
                return uint8_t(c);
        }
        return otherwise; // a byte beyond ASCII, which the compare for it never meets as such
    };
    // With no delimiter (the builder indexes no such catalog), no byte is one.
    const bool anyDelimiter =
        RecordReader::DelimiterFindable(m_breaks[0]) && m_kind[m_breaks[0]] == Delimiter;
    const uint8_t delimiter = byteOf(Delimiter, 0xE2);
    const uint8_t cr = byteOf(DroppedCr, 0xE2);
    const uint8_t ctrlZ = byteOf(CtrlZ, 0xE2);
    const size_t words = (length + 63) / 64;
    size_t at = 0;
#ifdef __SSE2__
    const __m128i delimiters = _mm_set1_epi8(char(delimiter));
    const __m128i crs = _mm_set1_epi8(char(cr));
    const __m128i ctrlZs = _mm_set1_epi8(char(ctrlZ));
    const __m128i kelvin = _mm_set1_epi8(char(0xE2));
    const __m128i longS = _mm_set1_epi8(char(0xC5));
    for (; at + 64 <= length; at += 64) {
        uint64_t delimiterBits = 0;
        uint64_t crBits = 0;
        uint64_t otherBits = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 16 * part));
            const auto bitsOf = [](__m128i same) { return uint64_t(uint32_t(_mm_movemask_epi8(same))); };
            delimiterBits |= bitsOf(_mm_cmpeq_epi8(bytes, delimiters)) << (16 * part);
            crBits |= bitsOf(_mm_cmpeq_epi8(bytes, crs)) << (16 * part);
            const __m128i others =
                _mm_or_si128(_mm_cmpeq_epi8(bytes, ctrlZs),
                             _mm_or_si128(_mm_cmpeq_epi8(bytes, kelvin), _mm_cmpeq_epi8(bytes, longS)));
            otherBits |= bitsOf(others) << (16 * part);
        }
        m_delimiters[at / 64] = anyDelimiter ? delimiterBits : 0;
        m_crs[at / 64] = crBits;
        m_attention[at / 64] = otherBits;
    }
#endif
    for (; at < length; at += 64) {
        uint64_t delimiterBits = 0;
        uint64_t crBits = 0;
        uint64_t otherBits = 0;
        for (size_t k = 0; k < 64 && at + k < length; ++k) {
            const uint8_t byte = in[at + k];
            delimiterBits |= uint64_t(m_kind[byte] == Delimiter) << k;
            crBits |= uint64_t(m_kind[byte] == DroppedCr) << k;
            otherBits |= uint64_t(m_kind[byte] == CtrlZ || byte == 0xE2 || byte == 0xC5) << k;
        }
        m_delimiters[at / 64] = delimiterBits;
        m_crs[at / 64] = crBits;
        m_attention[at / 64] = otherBits;
    }
    // A CR needs a look of its own unless a delimiter follows it (one in the next read is not known).
    for (size_t word = 0; word < words; ++word) {
        const uint64_t nextDelimiter = word + 1 < words ? m_delimiters[word + 1] << 63 : 0;
        const uint64_t beforeDelimiter = (m_delimiters[word] >> 1) | nextDelimiter;
        m_attention[word] |= m_crs[word] & ~beforeDelimiter;
    }
}

// The first bit set in bits at or after from and before limit; limit when there is none.
size_t IndexPart::nextSet(const std::vector<uint64_t>& bits, size_t from, size_t limit)
{
    if (from >= limit)
        return limit;
    size_t word = from / 64;
    uint64_t set = bits[word] & (~uint64_t(0) << (from % 64));
    while (!set) {
        if (++word * 64 >= limit)
            return limit;
        set = bits[word];
    }
    return qMin(limit, word * 64 + size_t(__builtin_ctzll(set)));
}

// Marks the pieces that end in [begin, end) (at least one byte), after the characters before it in
// its record, and counts the records it ends (none of them ends a block).
void IndexPart::markRun(size_t begin, size_t end)
{
    if (m_folding != Folding::None) {
        // It follows the first bytes of what was no Kelvin sign or long s: a character beyond ASCII.
        m_folding = Folding::None;
        m_run = 0;
    }
    // The two characters before the run in its record go just before it (where bytes already read
    // lie), so every piece ending in the run is three bytes in a row there; where there are fewer, a
    // byte with its top bit set stands for none.
    auto* text = reinterpret_cast<uint8_t*>(m_buffer.data() + Slack);
    // They go as read, not folded: a folded byte may be one that ends a record (a hyphen folds to a
    // CR), which the marker would take for one.
    text[begin - 2] = m_run >= 2 ? uint8_t(m_lastTwo) : 0x80;
    text[begin - 1] = m_run >= 1 ? uint8_t(m_lastTwo >> 8) : 0x80;
    m_markPieces(text, begin, end, m_marks.data(), m_layout.bucketBits, m_breaks[0], m_breaks[1]);
    const auto piece = [&](size_t at) { return uint32_t(m_pieceByte[text[at]]); };
    m_piece = piece(end - 3) | (piece(end - 2) << 8) | (piece(end - 1) << 16);
    m_lastTwo = uint16_t(text[end - 2] | (text[end - 1] << 8));
    // The characters the run ends with that may begin a piece, up to three.
    m_run = (m_piece & 0x800000) ? 0 : (m_piece & 0x8000) ? 1 : (m_piece & 0x80) ? 2 : 3;
    // Its records: as endRecord() counts them.
    for (size_t word = begin / 64; word * 64 < end; ++word) {
        uint64_t bits = m_delimiters[word];
        if (word == begin / 64)
            bits &= ~uint64_t(0) << (begin % 64);
        if ((word + 1) * 64 > end)
            bits &= (uint64_t(1) << (end % 64)) - 1;
        for (; bits; bits &= bits - 1) {
            const qint64 delimiter = m_at + qint64(word * 64) + __builtin_ctzll(bits);
            ++m_blockRecords;
            if (delimiter - m_recordStart > m_limit)
                m_mustRead = true;
            m_recordStart = delimiter + 1;
        }
    }
}

void IndexPart::addPiece(char c)
{
    m_piece = (m_piece >> 8) | (uint32_t(uint8_t(Trigrams::fold(c))) << 16);
    m_lastTwo = uint16_t((m_lastTwo >> 8) | (uint8_t(c) << 8));
    m_run = qMin(m_run + 1, 3);
    if (m_run >= 3)
        m_marks[Trigrams::bucket(m_piece, m_layout.bucketBits)] = 1;
}

// A byte beyond ASCII, after those before it: the ASCII letter that a Kelvin sign (E2 84 AA) or a
// long s (C5 BF) it ends is read as, else 0. Any other character beyond ASCII breaks the run of
// ASCII characters; one that may begin or go on with those two is known at its last byte.
char IndexPart::foldHigh(uint8_t byte, int* run)
{
    const Folding was = m_folding;
    m_folding = Folding::None;
    if (was == Folding::KelvinTwo && byte == 0xAA)
        return 'k';
    if (was == Folding::LongSOne && byte == 0xBF)
        return 's';
    if (was == Folding::KelvinOne && byte == 0x84) {
        m_folding = Folding::KelvinTwo;
        return 0;
    }
    if (was != Folding::None)
        *run = 0; // what began as one of them is another character
    if (byte == 0xE2)
        m_folding = Folding::KelvinOne;
    else if (byte == 0xC5)
        m_folding = Folding::LongSOne;
    else
        *run = 0;
    return 0;
}

// A record ended at its delimiter, at delimiter; the next starts at next.
void IndexPart::endRecord(qint64 delimiter, qint64 next)
{
    ++m_blockRecords;
    // Its bytes, the CRs the scan drops included: more than it keeps may make it over-long.
    if (delimiter - m_recordStart > m_limit)
        m_mustRead = true;
    m_recordStart = next;
    // A block ends at the first record start at or after the next multiple of the block size; one
    // line longer than a block leaves the blocks it spans empty.
    while (next >= (m_block + 1) * m_layout.blockSize && !done())
        endBlock(next);
}

void IndexPart::endBlock(qint64 end)
{
    // The block's row of bits, from its marks.
    const size_t rowWords = m_staged.size() / 64;
    uint64_t* row = m_staged.data() + size_t(m_block & 63) * rowWords;
    const uint8_t* marks = m_marks.data();
    for (size_t word = 0; word < rowWords; ++word) {
        uint64_t bits = 0;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        for (size_t part = 0; part < 4; ++part) {
            const __m128i sixteen =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks + 64 * word + 16 * part));
            const auto unmarked = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, zero)));
            bits |= uint64_t(~unmarked & 0xFFFF) << (16 * part);
        }
#else
        for (size_t k = 0; k < 64; ++k)
            bits |= uint64_t(marks[64 * word + k] != 0) << k;
#endif
        row[word] = bits;
    }
    std::memset(m_marks.data(), 0, m_marks.size());
    m_groupStaged = true;
    m_records.push_back(m_blockRecords | (m_mustRead ? IndexHeader::MustRead : 0));
    m_starts.push_back(end);
    m_blockRecords = 0;
    m_mustRead = false;
    if ((m_block & 63) == 63)
        flushGroup();
    ++m_block;
}

// Turns the staged rows of the group of m_block (a row a block) into its words (a word a bucket,
// a bit a block).
void IndexPart::flushGroup()
{
    const size_t buckets = m_staged.size(); // 64 rows of buckets / 64 words
    const size_t rowWords = buckets / 64;
    uint64_t* words = m_groupWords.data();
    uint64_t square[64];
    for (size_t column = 0; column < rowWords; ++column) {
        for (size_t block = 0; block < 64; ++block)
            square[block] = m_staged[block * rowWords + column];
        transpose(square);
        std::memcpy(words + 64 * column, square, sizeof square);
    }
    std::fill(m_staged.begin(), m_staged.end(), 0);
    m_groupStaged = false;
    // Whether read to the catalog's end or to a Ctrl-Z, the group of the last block is the last.
    if (!m_refused && !(*m_groups)(m_block >> 6, words, m_final || m_ended))
        m_refused = true;
}
