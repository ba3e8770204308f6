#include "recordlist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <limits>
#include <utility>

namespace {

// A small list (one catalog's matches) starts with a small chunk; chunks then grow with the list
// up to ChunkLimit, so the unused tail of the last chunk stays small next to what the list holds.
constexpr qsizetype FirstChunkSize = 4096;

} // namespace

RecordList::RecordList(const RecordList& other)
{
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

RecordList::RecordList(RecordList&& other) noexcept
    : m_chunks(std::move(other.m_chunks)), m_spanBlocks(std::move(other.m_spanBlocks)),
      m_count(std::exchange(other.m_count, 0)), m_recordBytes(std::exchange(other.m_recordBytes, 0))
{
    other.m_chunks.clear();
    other.m_spanBlocks.clear();
}

RecordList& RecordList::operator=(RecordList&& other) noexcept
{
    if (this != &other) {
        m_chunks = std::move(other.m_chunks);
        m_spanBlocks = std::move(other.m_spanBlocks);
        m_count = std::exchange(other.m_count, 0);
        m_recordBytes = std::exchange(other.m_recordBytes, 0);
        other.m_chunks.clear();
        other.m_spanBlocks.clear();
    }
    return *this;
}

qsizetype RecordList::add(QByteArrayView record)
{
    Q_ASSERT(record.size() <= qsizetype(std::numeric_limits<quint32>::max()));
    if ((m_count >> SpanBlockShift) == qsizetype(m_spanBlocks.size()))
        m_spanBlocks.push_back(std::make_unique_for_overwrite<Span[]>(SpanBlockSize));

    Span span{};
    char* target = reserveBytes(record.size(), &span.chunk, &span.offset);
    if (!record.isEmpty())
        std::memcpy(target, record.data(), size_t(record.size()));
    span.size = quint32(record.size());
    spanAt(m_count) = span;
    m_recordBytes += record.size();
    return m_count++;
}

void RecordList::append(const RecordList& other)
{
    if (this == &other) {
        const RecordList copy(other);
        append(copy);
        return;
    }
    for (qsizetype i = 0; i < other.m_count; ++i)
        add(other.at(i));
}

void RecordList::clear()
{
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_spanBlocks.clear();
    m_spanBlocks.shrink_to_fit();
    m_count = 0;
    m_recordBytes = 0;
}

QByteArrayView RecordList::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < m_count);
    const Span& span = spanAt(index);
    return QByteArrayView(m_chunks[span.chunk].data.get() + span.offset, qsizetype(span.size));
}

qint64 RecordList::bytesUsed() const
{
    qint64 total = qint64(m_chunks.capacity() * sizeof(Chunk));
    for (const Chunk& chunk : m_chunks)
        total += chunk.capacity;
    total += qint64(m_spanBlocks.capacity() * sizeof(std::unique_ptr<Span[]>));
    total += qint64(m_spanBlocks.size()) * SpanBlockSize * qint64(sizeof(Span));
    return total;
}

char* RecordList::reserveBytes(qsizetype size, quint32* chunk, quint32* offset)
{
    if (m_chunks.empty() || m_chunks.back().capacity - m_chunks.back().used < size) {
        // A record larger than a chunk gets a chunk of exactly its size.
        const qsizetype grown = std::clamp<qsizetype>(m_recordBytes, FirstChunkSize, ChunkLimit);
        const qsizetype capacity = std::max(grown, size);
        m_chunks.push_back({std::unique_ptr<char[], ChunkFree>(allocateChunk(capacity)), quint32(capacity), 0});
    }
    Chunk& last = m_chunks.back();
    *chunk = quint32(m_chunks.size() - 1);
    *offset = last.used;
    last.used += quint32(size);
    return last.data.get() + *offset;
}

char* RecordList::allocateChunk(qsizetype capacity)
{
    // A full-size chunk is one huge page where the system offers them: a search that keeps a
    // million matches then writes its fresh memory with a few hundred page faults instead of tens
    // of thousands.
    void* bytes = capacity == ChunkLimit ? std::aligned_alloc(size_t(ChunkLimit), size_t(capacity))
                                         : std::malloc(size_t(capacity));
    if (!bytes)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (capacity == ChunkLimit)
        madvise(bytes, size_t(capacity), MADV_HUGEPAGE);
#endif
    return static_cast<char*>(bytes);
}

void RecordList::ChunkFree::operator()(char* bytes) const
{
    std::free(bytes);
}

RecordList::Span& RecordList::spanAt(qsizetype index)
{
    return m_spanBlocks[size_t(index >> SpanBlockShift)][index & (SpanBlockSize - 1)];
}

const RecordList::Span& RecordList::spanAt(qsizetype index) const
{
    return m_spanBlocks[size_t(index >> SpanBlockShift)][index & (SpanBlockSize - 1)];
}
