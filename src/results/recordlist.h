#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <memory>
#include <unordered_set>
#include <vector>

// An ordered list of records kept as raw bytes (any byte value; a record need not be valid UTF-8).
// Records are packed one after another into chunks of at most ChunkLimit bytes, and each record
// has a small span (where its bytes are, how many) kept in fixed blocks of spans, so a million
// records cost about their own bytes plus twelve bytes each, with no allocation per record.
//
// Chunks and span blocks are shared between lists: a copy or an append takes the other list's
// chunks by reference, and whole span blocks too when the appended records start a block. Bytes
// in a chunk never change once a record holds them; a list writes only into the free tail of a
// chunk it allocated itself, and a span block shared with another list is copied before it is
// written. So a catalog's matches, the master results and the grid hold the same records once,
// and every list still behaves as an independent copy. A view returned by at() stays valid until
// the list is cleared, assigned or destroyed.
class RecordList
{
public:
    static constexpr qsizetype ChunkLimit = 2 << 20;

    RecordList() = default;
    RecordList(const RecordList& other);
    RecordList& operator=(const RecordList& other);
    RecordList(RecordList&& other) noexcept;
    RecordList& operator=(RecordList&& other) noexcept;
    ~RecordList() = default;

    // Appends a copy of the record and returns its index.
    qsizetype add(QByteArrayView record);
    // Appends every record of other, in order, sharing its bytes.
    void append(const RecordList& other);
    // Record index becomes a copy of record.
    void set(qsizetype index, QByteArrayView record);
    // Record index becomes the same bytes as record from (no copy).
    void setSameAs(qsizetype index, qsizetype from);
    // Removes count records from first on; the later ones move up.
    void remove(qsizetype first, qsizetype count);
    // Grows with empty records.
    void growTo(qsizetype count);
    // Records first .. first + count - 1 move up by count places to make room for other's records,
    // which are shared, not copied.
    void insert(qsizetype first, const RecordList& other);
    // Records first .. first + count - 1 as a list of their own, sharing their bytes.
    RecordList slice(qsizetype first, qsizetype count) const;
    // Record indexes[i] and record i of other trade places, for every i; the bytes are shared both
    // ways, never copied. other holds one record for each index.
    void exchange(const std::vector<int>& indexes, RecordList& other);
    // Lets go of the chunks no record refers to any more.
    void releaseUnusedChunks();
    void clear();

    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    QByteArrayView at(qsizetype index) const;

    // Bytes held by the record data.
    qint64 recordBytes() const { return m_recordBytes; }
    // Bytes allocated for the whole list (chunks and span blocks it refers to, shared or not).
    qint64 bytesUsed() const;

private:
#pragma pack(push, 4)
    struct Span
    {
        const char* data;
        quint32 size;
    };
#pragma pack(pop)
    static_assert(sizeof(Span) == 12);

    struct Chunk
    {
        std::shared_ptr<char[]> data;
        qsizetype capacity = 0;
    };

    // Spans live in fixed blocks too: growing the list never copies the spans already there.
    static constexpr int SpanBlockShift = 13;
    static constexpr qsizetype SpanBlockSize = qsizetype(1) << SpanBlockShift;
    using SpanBlock = std::shared_ptr<Span[]>;

    const char* storeBytes(QByteArrayView record);
    static char* allocateChunk(qsizetype capacity);
    void keepChunk(const Chunk& chunk);
    Span& writableSpan(qsizetype index);
    const Span& spanAt(qsizetype index) const;
    void pushSpan(Span span);
    void keepChunksOf(const RecordList& other);

    std::vector<Chunk> m_chunks;
    std::unordered_set<const char*> m_chunkStarts;
    // The chunk this list writes new records into: its own, and only past m_openUsed.
    char* m_open = nullptr;
    qsizetype m_openUsed = 0;
    qsizetype m_openCapacity = 0;
    std::vector<SpanBlock> m_spanBlocks;
    qsizetype m_count = 0;
    qint64 m_recordBytes = 0;
};
