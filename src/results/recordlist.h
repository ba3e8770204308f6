#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <memory>
#include <vector>

// An ordered list of records kept as raw bytes (any byte value; a record need not be valid UTF-8).
// Records are packed one after another into chunks of at most ChunkLimit bytes, and each record
// has a small span saying where it lives, so a million records cost about their own bytes plus a
// few bytes each, with no allocation per record. Chunks never move or grow, so a view returned by
// at() stays valid until the list is cleared, assigned or destroyed.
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
    // Appends every record of other, in order.
    void append(const RecordList& other);
    void clear();

    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    QByteArrayView at(qsizetype index) const;

    // Bytes held by the record data.
    qint64 recordBytes() const { return m_recordBytes; }
    // Bytes allocated for the whole list: chunks, spans and their tables.
    qint64 bytesUsed() const;

private:
    struct ChunkFree
    {
        void operator()(char* bytes) const;
    };

    struct Chunk
    {
        std::unique_ptr<char[], ChunkFree> data;
        quint32 capacity = 0;
        quint32 used = 0;
    };

    struct Span
    {
        quint32 chunk;
        quint32 offset;
        quint32 size;
    };

    // Spans live in fixed blocks too: growing the list never copies the spans already there.
    static constexpr int SpanBlockShift = 13;
    static constexpr qsizetype SpanBlockSize = qsizetype(1) << SpanBlockShift;

    char* reserveBytes(qsizetype size, quint32* chunk, quint32* offset);
    static char* allocateChunk(qsizetype capacity);
    Span& spanAt(qsizetype index);
    const Span& spanAt(qsizetype index) const;

    std::vector<Chunk> m_chunks;
    std::vector<std::unique_ptr<Span[]>> m_spanBlocks;
    qsizetype m_count = 0;
    qint64 m_recordBytes = 0;
};
