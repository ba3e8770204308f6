/*
 * Stores records by copying their bytes into append-only chunks and indexing them through 12-byte
 * spans held in blocks of 8192; copies, appends, slices and exchanges share chunks and span blocks
 * by reference instead of copying bytes. Every span write goes through writableSpan, which first
 * copies a block still shared with another list, and new bytes go only into the open chunk this
 * list allocated. Each list also keeps every chunk its spans may point into, known by start
 * address, so releaseUnusedChunks can drop the ones no span uses.
 */
#include "recordlist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace {

// A small list (one catalog's matches) starts with a small chunk; chunks then grow with the list
// up to ChunkLimit, so the unused tail of the last chunk stays small next to what the list holds.
constexpr qsizetype FirstChunkSize = 4096;

} // namespace

RecordList::RecordList(const RecordList& other)
{
    // Starting empty, append takes other's span blocks whole and its chunks by reference; m_open
    // stays null, so the copy never writes into the other list's chunks.
    append(other);
}

RecordList& RecordList::operator=(const RecordList& other)
{
    if (this != &other) {
        clear();
        append(other);
    }
    return *this;
}

// Move assignment takes every field and resets other's, leaving the moved-from list empty and
// usable.
RecordList::RecordList(RecordList&& other) noexcept
{
    *this = std::move(other);
}

RecordList& RecordList::operator=(RecordList&& other) noexcept
{
    if (this != &other) {
        m_chunks = std::exchange(other.m_chunks, {});
        m_chunkStarts = std::exchange(other.m_chunkStarts, {});
        m_open = std::exchange(other.m_open, nullptr);
        m_openUsed = std::exchange(other.m_openUsed, 0);
        m_openCapacity = std::exchange(other.m_openCapacity, 0);
        m_spanBlocks = std::exchange(other.m_spanBlocks, {});
        m_count = std::exchange(other.m_count, 0);
        m_recordBytes = std::exchange(other.m_recordBytes, 0);
    }
    return *this;
}

qsizetype RecordList::add(QByteArrayView record)
{
    // storeBytes runs before m_recordBytes is raised, so the size of any chunk opened for this
    // record follows the bytes held before it.
    pushSpan({storeBytes(record), quint32(record.size())});
    m_recordBytes += record.size();
    return m_count - 1;
}

void RecordList::append(const RecordList& other)
{
    // Appending a list to itself goes through a copy: the block path would insert m_spanBlocks
    // into itself, and the span loop would read spans it is still adding.
    if (this == &other) {
        const RecordList copy(other);
        append(copy);
        return;
    }
    keepChunksOf(other);
    m_recordBytes += other.m_recordBytes;
    // Example: with m_count 8192 the blocks are trimmed to exactly 1 and other's blocks follow;
    // other's last, part-filled block stays shared until the next push copies it in writableSpan.
    if ((m_count & (SpanBlockSize - 1)) == 0) {
        // The other list's records start a block here: its blocks are taken as they are.
        m_spanBlocks.resize(size_t(m_count >> SpanBlockShift));
        m_spanBlocks.insert(m_spanBlocks.end(), other.m_spanBlocks.begin(), other.m_spanBlocks.end());
        m_count += other.m_count;
        return;
    }
    // Otherwise spans are copied one by one into this list's blocks, while the bytes stay in
    // other's chunks.
    for (qsizetype i = 0; i < other.m_count; ++i)
        pushSpan(other.spanAt(i));
}

void RecordList::set(qsizetype index, QByteArrayView record)
{
    Q_ASSERT(index >= 0 && index < m_count);
    // The new bytes are stored before the span is taken; the old bytes stay in their chunk until
    // releaseUnusedChunks finds no span using them.
    const char* bytes = storeBytes(record);
    Span& span = writableSpan(index);
    m_recordBytes += record.size() - qint64(span.size);
    span = {bytes, quint32(record.size())};
}

void RecordList::setSameAs(qsizetype index, qsizetype from)
{
    // The source span is held by value: if both indexes share a block, writableSpan may replace
    // that block and a reference into it would dangle.
    const Span source = spanAt(from);
    Span& span = writableSpan(index);
    m_recordBytes += qint64(source.size) - qint64(span.size);
    span = source;
}

void RecordList::remove(qsizetype first, qsizetype count)
{
    Q_ASSERT(first >= 0 && count >= 0 && first + count <= m_count);
    if (count == 0)
        return;
    // Sizes are subtracted first, while the removed spans are still at first .. first + count - 1.
    for (qsizetype i = first; i < first + count; ++i)
        m_recordBytes -= spanAt(i).size;
    for (qsizetype i = first; i + count < m_count; ++i)
        writableSpan(i) = spanAt(i + count);
    m_count -= count;
    // Blocks past the new count are dropped by rounding up (8193 records keep 2 blocks); stale
    // spans left in the tail of the last block are never read.
    m_spanBlocks.resize(size_t((m_count + SpanBlockSize - 1) >> SpanBlockShift));
}

void RecordList::insert(qsizetype first, const RecordList& other)
{
    Q_ASSERT(first >= 0 && first <= m_count && this != &other);
    const qsizetype count = other.m_count;
    if (count == 0)
        return;
    keepChunksOf(other);
    const qsizetype oldCount = m_count;
    // Walking back from the old end moves each span before it can be overwritten: with 5 records,
    // first 2 and count 3, span 4 goes to 7, 3 to 6 and 2 to 5, then other's three fill 2, 3 and
    // 4.
    growTo(m_count + count);
    for (qsizetype i = oldCount - 1; i >= first; --i)
        writableSpan(i + count) = spanAt(i);
    for (qsizetype i = 0; i < count; ++i)
        writableSpan(first + i) = other.spanAt(i);
    m_recordBytes += other.m_recordBytes;
}

RecordList RecordList::slice(qsizetype first, qsizetype count) const
{
    Q_ASSERT(first >= 0 && count >= 0 && first + count <= m_count);
    RecordList part;
    // All of this list's chunks are taken, then those no span of the slice points into are
    // dropped; the slice has no open chunk, so it never writes into any of them.
    part.keepChunksOf(*this);
    for (qsizetype i = first; i < first + count; ++i) {
        part.pushSpan(spanAt(i));
        part.m_recordBytes += spanAt(i).size;
    }
    part.releaseUnusedChunks();
    return part;
}

void RecordList::exchange(const std::vector<int>& indexes, RecordList& other)
{
    Q_ASSERT(qsizetype(indexes.size()) == other.m_count && this != &other);
    // Each swap moves the size difference from one list's total to the other's, so both totals
    // stay the sums of their own spans.
    for (size_t i = 0; i < indexes.size(); ++i) {
        Span& mine = writableSpan(indexes[i]);
        Span& theirs = other.writableSpan(qsizetype(i));
        const qint64 change = qint64(theirs.size) - qint64(mine.size);
        m_recordBytes += change;
        other.m_recordBytes -= change;
        std::swap(mine, theirs);
    }
    // Each side now refers to bytes in the other's chunks. This list lets go of what it no longer
    // needs when its owner decides (releaseUnusedChunks); the other keeps only what it holds.
    const std::vector<Chunk> mine = m_chunks;
    keepChunksOf(other);
    for (const Chunk& chunk : mine)
        other.keepChunk(chunk);
    other.releaseUnusedChunks();
}

void RecordList::growTo(qsizetype count)
{
    // Empty records are null spans of size 0, so the byte total does not change.
    while (m_count < count)
        pushSpan({nullptr, 0});
}

void RecordList::releaseUnusedChunks()
{
    std::vector<std::pair<const char*, size_t>> starts; // chunk start, index in m_chunks
    starts.reserve(m_chunks.size());
    for (size_t i = 0; i < m_chunks.size(); ++i)
        starts.emplace_back(m_chunks[i].data.get(), i);
    // Sorted by start address, the chunk holding a span is the last one starting at or before its
    // data; pairing with size_t(-1) lets upper_bound step past a chunk that starts exactly at
    // data.
    std::sort(starts.begin(), starts.end());
    std::vector<bool> used(m_chunks.size(), false);
    for (qsizetype i = 0; i < m_count; ++i) {
        const char* data = spanAt(i).data;
        // A null span is an empty record and belongs to no chunk.
        if (!data)
            continue;
        auto it = std::upper_bound(starts.begin(), starts.end(), std::make_pair(data, size_t(-1)));
        if (it != starts.begin())
            used[std::prev(it)->second] = true;
    }
    std::vector<Chunk> kept;
    m_chunkStarts.clear();
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        // The open chunk is kept even when no span uses it, since new records still go into its
        // free tail; m_chunkStarts is rebuilt from the chunks kept.
        if (used[i] || m_chunks[i].data.get() == m_open) {
            m_chunkStarts.insert(m_chunks[i].data.get());
            kept.push_back(std::move(m_chunks[i]));
        }
    }
    m_chunks = std::move(kept);
}

// Assigning a fresh empty list drops this list's references to all its chunks and span blocks.
void RecordList::clear()
{
    *this = RecordList(RecordList());
}

QByteArrayView RecordList::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < m_count);
    const Span& span = spanAt(index);
    return QByteArrayView(span.data, qsizetype(span.size));
}

qint64 RecordList::bytesUsed() const
{
    // Shared chunks and blocks count in full for every list that holds them, and every span block
    // counts as full, so totals over several lists can count the same memory more than once.
    qint64 total = qint64(m_chunks.capacity() * sizeof(Chunk));
    for (const Chunk& chunk : m_chunks)
        total += chunk.capacity;
    total += qint64(m_spanBlocks.capacity() * sizeof(SpanBlock));
    total += qint64(m_spanBlocks.size()) * SpanBlockSize * qint64(sizeof(Span));
    return total;
}

const char* RecordList::storeBytes(QByteArrayView record)
{
    // A span holds its size in 32 bits.
    Q_ASSERT(record.size() <= qsizetype(std::numeric_limits<quint32>::max()));
    if (record.isEmpty())
        return nullptr;
    if (!m_open || m_openCapacity - m_openUsed < record.size()) {
        // A record larger than a chunk gets a chunk of exactly its size.
        const qsizetype grown = std::clamp<qsizetype>(m_recordBytes, FirstChunkSize, ChunkLimit);
        const qsizetype capacity = std::max(grown, record.size());
        // The deleter frees with std::free, which matches both malloc and aligned_alloc, once the
        // last list holding the chunk lets it go.
        Chunk chunk{std::shared_ptr<char[]>(allocateChunk(capacity), [](char* bytes) { std::free(bytes); }),
                    capacity};
        m_open = chunk.data.get();
        m_openUsed = 0;
        m_openCapacity = capacity;
        keepChunk(chunk);
    }
    char* target = m_open + m_openUsed;
    std::memcpy(target, record.data(), size_t(record.size()));
    m_openUsed += record.size();
    return target;
}

char* RecordList::allocateChunk(qsizetype capacity)
{
    // A full-size chunk is one huge page where the system offers them: a search that keeps a
    // million matches then writes its fresh memory with a few hundred page faults instead of tens
    // of thousands.
    void* bytes = capacity == ChunkLimit ? std::aligned_alloc(size_t(ChunkLimit), size_t(capacity))
                                         : std::malloc(size_t(capacity));
    // A failed allocation throws, so no chunk is ever null.
    if (!bytes)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (capacity == ChunkLimit)
        madvise(bytes, size_t(capacity), MADV_HUGEPAGE);
#endif
    return static_cast<char*>(bytes);
}

void RecordList::keepChunksOf(const RecordList& other)
{
    for (const Chunk& chunk : other.m_chunks)
        keepChunk(chunk);
}

void RecordList::keepChunk(const Chunk& chunk)
{
    // A chunk is kept once, by its start address, however many lists it comes through.
    if (m_chunkStarts.insert(chunk.data.get()).second)
        m_chunks.push_back(chunk);
}

RecordList::Span& RecordList::writableSpan(qsizetype index)
{
    // index >> SpanBlockShift picks the block and the low 13 bits the place in it: index 8193 is
    // span 1 of block 1.
    SpanBlock& block = m_spanBlocks[size_t(index >> SpanBlockShift)];
    // Example: after a copy both lists hold each block with use_count 2; the first write through
    // either copies the 8192 spans (96 KiB) and leaves the other list's block as it was.
    if (block.use_count() > 1) {
        // Shared with another list: this list gets its own copy before changing it.
        SpanBlock own(new Span[SpanBlockSize]);
        std::memcpy(static_cast<void*>(own.get()), block.get(), SpanBlockSize * sizeof(Span));
        block = std::move(own);
    }
    return block[index & (SpanBlockSize - 1)];
}

const RecordList::Span& RecordList::spanAt(qsizetype index) const
{
    return m_spanBlocks[size_t(index >> SpanBlockShift)][index & (SpanBlockSize - 1)];
}

void RecordList::pushSpan(Span span)
{
    // A new block is made only when the count reaches a block boundary with no block there yet;
    // after a shared append the last block may exist but still be shared, and writableSpan copies
    // it.
    if ((m_count >> SpanBlockShift) == qsizetype(m_spanBlocks.size()))
        m_spanBlocks.push_back(SpanBlock(new Span[SpanBlockSize]));
    writableSpan(m_count) = span;
    ++m_count;
}
