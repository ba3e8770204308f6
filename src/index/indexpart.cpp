#include "indexpart.h"

#include "catalogscan.h"
#include "indexformat.h"
#include "recordreader.h"
#include "trigrams.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

constexpr qsizetype ReadSize = qsizetype(1) << 20;

} // namespace

IndexPart::IndexPart(const ScanOptions& options, const IndexLayout& layout, qint64 firstBlock, qint64 lastBlock)
    : m_limit(qMax(options.maxLineLength, 1) - 1), m_layout(layout), m_firstBlock(firstBlock),
      m_lastBlock(lastBlock), m_block(firstBlock)
{
    for (int c = 0; c < 256; ++c) {
        m_fold[size_t(c)] = Trigrams::fold(char(c));
        m_kind[size_t(c)] = c >= 0x80 ? High : Text;
    }
    m_kind[26] = CtrlZ;
    if (options.lineDelimiter != '\r')
        m_kind['\r'] = DroppedCr;
    if (RecordReader::DelimiterFindable(options.lineDelimiter))
        m_kind[size_t(options.lineDelimiter)] = Delimiter;
    m_marks.assign(size_t(1) << m_layout.bucketBits, 0);
}

bool IndexPart::read(int fd, qint64 start, qint64 size, const std::atomic<bool>* stop)
{
    m_at = start;
    m_recordStart = start;
    m_starts.assign(1, start);
    // Blocks that a line longer than a block spans up to here are empty.
    while (start >= (m_block + 1) * m_layout.blockSize && !done())
        endBlock(start);
    auto buffer = std::make_unique_for_overwrite<char[]>(size_t(ReadSize));
    while (m_at < size && !m_ended && !done()) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        const ssize_t got = ::pread(fd, buffer.get(), size_t(qMin<qint64>(ReadSize, size - m_at)), m_at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        feed(buffer.get(), buffer.get() + got, size);
    }
    if (m_ended || done())
        return true;
    if (m_lastBlock >= 0)
        return false; // the catalog ended before the part did
    // The last block runs to the catalog's end; bytes after the last delimiter may or may not make
    // a record.
    if (size > m_recordStart)
        m_mustRead = true;
    endBlock(size);
    return true;
}

// Reads [begin, end) on from m_at.
void IndexPart::feed(const char* begin, const char* end, qint64 size)
{
    for (const char* p = begin; p < end; ++p) {
        p = hashText(p, end);
        if (p == end)
            break;
        const auto byte = uint8_t(*p);
        switch (m_kind[byte]) {
        case Text: // after the first bytes of what was no Kelvin sign or long s
            m_folding = Folding::None;
            m_run = 0;
            addPiece(m_fold[byte]);
            break;
        case Delimiter:
            endRecord(m_at + (p - begin), m_at + (p - begin) + 1);
            if (done()) {
                m_at += p + 1 - begin;
                return;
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
            m_at += p - begin;
            endBlock(size);
            return;
        case High:
            if (const char letter = foldHigh(byte, &m_run))
                addPiece(letter);
            break;
        }
    }
    m_at += end - begin;
}

// Hashes the run of plain ASCII text from p on (the bytes nearly every catalog is made of); returns
// where it ends: end, or a byte that needs a closer look.
const char* IndexPart::hashText(const char* p, const char* end)
{
    if (m_folding != Folding::None)
        return p;
    const Kind* kind = m_kind.data();
    const char* fold = m_fold.data();
    uint8_t* marks = m_marks.data();
    const int shift = 32 - m_layout.bucketBits;
    // The two characters before, each in a register of its own: no step waits for the one before.
    uint32_t second = (m_piece >> 8) & 0xFF;
    uint32_t last = m_piece & 0xFF;
    int run = m_run;
    for (; p < end; ++p) {
        const auto byte = uint8_t(*p);
        if (kind[byte] != Text)
            break;
        const uint32_t character = uint8_t(fold[byte]);
        const uint32_t piece = (second << 16) | (last << 8) | character;
        second = last;
        last = character;
        // A plain store a piece: the block's buckets are gathered when it ends.
        if (++run >= 3)
            marks[uint32_t(piece * Trigrams::Multiplier) >> shift] = 1;
    }
    m_piece = (second << 8) | last;
    m_run = run;
    return p;
}

void IndexPart::addPiece(char c)
{
    m_piece = ((m_piece << 8) | uint8_t(c)) & Trigrams::Mask;
    if (++m_run >= 3)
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
    const size_t group = size_t((m_block - m_firstBlock) >> 6);
    const size_t buckets = size_t(1) << m_layout.bucketBits;
    if (m_words.size() < (group + 1) * buckets)
        m_words.resize((group + 1) * buckets, 0);
    uint64_t* words = m_words.data() + group * buckets;
    const uint64_t bit = uint64_t(1) << (m_block & 63);
    // The marked buckets, eight at a time: most of a block's are not.
    const uint8_t* marks = m_marks.data();
    for (size_t b = 0; b < m_marks.size(); b += 8) {
        uint64_t eight;
        std::memcpy(&eight, marks + b, 8);
        for (; eight; eight &= eight - 1)
            words[b + size_t(__builtin_ctzll(eight)) / 8] |= bit;
    }
    std::memset(m_marks.data(), 0, m_marks.size());
    m_records.push_back(m_blockRecords | (m_mustRead ? IndexHeader::MustRead : 0));
    m_starts.push_back(end);
    m_blockRecords = 0;
    m_mustRead = false;
    ++m_block;
}
