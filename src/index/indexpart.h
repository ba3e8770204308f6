#pragma once

#include "indexlayout.h"
#include "readbuffer.h"

#include <QtGlobal>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct ScanOptions;

// One part of an index being made: the blocks from firstBlock (a multiple of 64) up to lastBlock,
// read from where firstBlock starts. For each block it notes the pieces it holds (three ASCII
// characters in a row of a record, case folded, with the CRs a scan drops left out), its record
// count, and whether a scan must read it (a Ctrl-Z, a record that may be over-long, an unfinished
// last record). Block k starts at the first record start at or after k * blockSize, wherever the
// reading began, so parts read side by side fit together.
class IndexPart final
{
public:
    // Takes the words of a group of 64 blocks as soon as it is read: one word a bucket (bit k: block
    // 64 * group + k holds a piece); last: the catalog ends in the group. False: the reading stops.
    using GroupSink = std::function<bool(qint64 group, const uint64_t* words, bool last)>;

    // lastBlock < 0: the part runs to the catalog's end.
    IndexPart(const ScanOptions& options, const IndexLayout& layout, qint64 firstBlock, qint64 lastBlock);

    // Reads the part of the catalog open at fd (size bytes long), from start, handing each group to
    // groups. False when a read fails, the catalog ends before the part does, groups refuses one,
    // or stop is set.
    bool read(int fd, qint64 start, qint64 size, const std::atomic<bool>* stop, const GroupSink& groups);

    // Where each block starts, and after them where the last one ends.
    const std::vector<qint64>& starts() const { return m_starts; }
    // Each block's records, with IndexHeader::MustRead.
    const std::vector<qint64>& records() const { return m_records; }
    // A Ctrl-Z ended the catalog in the part's last block.
    bool endedOnCtrlZ() const { return m_ended; }

private:
    enum Kind : uint8_t
    {
        Text,      // an ASCII byte kept in a record
        Delimiter, // ends a record
        DroppedCr, // a CR the scan drops
        CtrlZ,     // ends the catalog
        High       // a byte beyond ASCII
    };
    // How far a Kelvin sign or long s has come (a CR the scan drops may stand inside one).
    enum class Folding : uint8_t
    {
        None,
        KelvinOne, // E2
        KelvinTwo, // E2 84
        LongSOne   // C5
    };

    bool done() const { return m_lastBlock >= 0 && m_block >= m_lastBlock; }
    bool readAll(int fd, qint64 start, qint64 size, const std::atomic<bool>* stop);
    void feed(size_t length, qint64 size);
    bool step(uint8_t byte, qint64 offset, qint64 size);
    void classify(const char* begin, size_t length);
    static size_t nextSet(const std::vector<uint64_t>& bits, size_t from, size_t limit);
    void markRun(size_t begin, size_t end);
    void addPiece(char c);
    char foldHigh(uint8_t byte, int* run);
    void endRecord(qint64 delimiter, qint64 next);
    void endBlock(qint64 end);
    void flushGroup();

    const qint64 m_limit; // the bytes a record keeps; a longer one is over-long
    const IndexLayout m_layout;
    const qint64 m_firstBlock;
    const qint64 m_lastBlock;
    std::array<Kind, 256> m_kind{};
    std::array<uint8_t, 256> m_pieceByte{}; // what a piece holds for a byte: folded, or 0x80 (none)
    std::array<uint8_t, 2> m_breaks{};      // the delimiter and the CR, in no piece

    // The reading so far.
    qint64 m_at = 0;          // where the next byte fed lies in the catalog
    qint64 m_recordStart = 0; // where the record being read starts
    uint32_t m_piece = 0;     // the last three characters, folded
    uint16_t m_lastTwo = 0;   // the last two, as read
    int m_run = 0;            // ASCII characters in a row in the record, up to three
    bool m_ended = false;     // a Ctrl-Z was read
    bool m_final = false;     // the catalog's last block is being ended
    Folding m_folding = Folding::None;

    // The block being read.
    qint64 m_block = 0;
    qint64 m_blockRecords = 0;
    bool m_mustRead = false;
    std::vector<uint8_t> m_marks; // its buckets, a byte each: 1 when it holds a piece of one

    // The bytes being read, and where those that need a look of their own lie (a bit each).
    ReadBuffer m_buffer;
    std::vector<uint64_t> m_attention;
    std::vector<uint64_t> m_delimiters;
    std::vector<uint64_t> m_crs;
    void (*m_markPieces)(const uint8_t*, size_t, size_t, uint8_t*, int, uint8_t, uint8_t) = nullptr;
    // The buckets of the group's blocks read so far, a row of bits a block; turned into the index's
    // word a bucket when the group is complete, and handed on.
    std::vector<uint64_t> m_staged;
    std::vector<uint64_t> m_groupWords;
    bool m_groupStaged = false;
    const GroupSink* m_groups = nullptr;
    bool m_refused = false; // the sink took no more

    std::vector<qint64> m_starts;
    std::vector<qint64> m_records;
};
