#include "indexbuilder.h"

#include "catalogindex.h"
#include "indexformat.h"
#include "indexpart.h"
#include "recordreader.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace {

// A part boundary looks this far for a record end; a catalog with a longer line there is read in
// one part.
constexpr qint64 CutReach = qint64(1) << 20;

// The first record start at or after at: just after a delimiter. size when there is none before the
// catalog's end; -1 when none is within reach.
qint64 recordStartFrom(int fd, qint64 at, qint64 size, char delimiter)
{
    alignas(64) char buffer[1 << 16]; // a misaligned copy from the page cache is slow
    for (qint64 from = at - 1; from < size;) {
        if (from >= at - 1 + CutReach)
            return -1;
        const ssize_t got = ::pread(fd, buffer, size_t(qMin<qint64>(sizeof buffer, size - from)), from);
        if (got <= 0)
            return -1;
        if (const void* found = std::memchr(buffer, delimiter, size_t(got)))
            return from + (static_cast<const char*>(found) - buffer) + 1;
        from += got;
    }
    return size;
}

// Parts a thread that reads them (about; fewer when a part would be smaller than the smallest).
constexpr qint64 PartsPerThread = 16;

} // namespace

IndexBuilder::IndexBuilder(const ScanOptions& options, const IndexLayout& layout)
    : m_options(options), m_layout(layout)
{
}

IndexBuilder::~IndexBuilder() = default;

bool IndexBuilder::read(int fd, const CatalogKey& key, const std::atomic<bool>* stop)
{
    m_parts.clear();
    m_groupWords.clear();
    m_blocks = 0;
    if (!RecordReader::DelimiterFindable(m_options.lineDelimiter) || !key.isValid() ||
        m_layout.blockSize < 1 || m_layout.readSize < 1 || m_layout.bucketBits < 6 ||
        CatalogKey::ofOpenFile(fd) != key)
        return false;
    if (!readParts(fd, key.size, plan(fd, key.size), stop) || CatalogKey::ofOpenFile(fd) != key) {
        m_parts.clear();
        return false;
    }
    m_key = key;
    const size_t buckets = size_t(1) << m_layout.bucketBits;
    for (const auto& part : m_parts) {
        m_blocks += qint64(part->records().size());
        for (size_t g = 0; g * buckets < part->words().size(); ++g)
            m_groupWords.push_back(part->words().data() + g * buckets);
    }
    return true;
}

QByteArray IndexBuilder::build(int fd, const CatalogKey& key, const std::atomic<bool>* stop)
{
    if (!read(fd, key, stop))
        return {};
    QByteArray index(CatalogIndex::fileSize(m_blocks, m_layout.bucketBits), Qt::Uninitialized);
    produce([&index](qint64 offset, const char* bytes, size_t size) {
        std::memcpy(index.data() + offset, bytes, size);
        return true;
    });
    return index;
}

bool IndexBuilder::writeTo(int out) const
{
    return !m_parts.empty() && produce([out](qint64 offset, const char* bytes, size_t size) {
        while (size > 0) {
            const ssize_t wrote = ::pwrite(out, bytes, size, offset);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return false;
            bytes += wrote;
            size -= size_t(wrote);
            offset += wrote;
        }
        return true;
    });
}

int IndexBuilder::threads() const
{
    return m_layout.threads > 0 ? m_layout.threads : int(qBound(1u, std::thread::hardware_concurrency(), 8u));
}

// Where the parts start: every part but the last holds the same number of whole groups of blocks.
// There are several parts a thread, taken in turn by whichever thread is free: a thread that reads
// slower (a busier core) does not leave the others waiting at the end.
std::vector<IndexBuilder::PartStart> IndexBuilder::plan(int fd, qint64 size) const
{
    const int threads = this->threads();
    const qint64 groupBytes = 64 * m_layout.blockSize;
    const qint64 groups = qMax<qint64>(1, (size + groupBytes - 1) / groupBytes);
    const qint64 leastGroups = qMax<qint64>(1, (m_layout.smallestPart + groupBytes - 1) / groupBytes);
    const qint64 partGroups =
        qMax((groups + PartsPerThread * threads - 1) / (PartsPerThread * threads), leastGroups);
    std::vector<PartStart> starts{{0, 0}};
    for (qint64 block = 64 * partGroups; block * m_layout.blockSize < size; block += 64 * partGroups) {
        const qint64 position =
            recordStartFrom(fd, block * m_layout.blockSize, size, char(m_options.lineDelimiter));
        if (position < 0)
            return {{0, 0}};
        if (position >= size)
            break;
        starts.push_back({block, position});
    }
    return starts;
}

bool IndexBuilder::readParts(int fd, qint64 size, const std::vector<PartStart>& starts,
                             const std::atomic<bool>* stop)
{
    const size_t parts = starts.size();
    for (size_t k = 0; k < parts; ++k)
        m_parts.push_back(std::make_unique<IndexPart>(m_options, m_layout, starts[k].block,
                                                      k + 1 < parts ? starts[k + 1].block : -1));
    std::vector<char> read(parts, 0);
    std::atomic<size_t> next{0};
    const auto readParts = [&] {
        for (size_t k = next++; k < parts; k = next++)
            read[k] = m_parts[k]->read(fd, starts[k].position, size, stop);
    };
    std::vector<std::thread> threads;
    try {
        for (size_t t = 1; t < qMin(parts, size_t(this->threads())); ++t)
            threads.emplace_back(readParts);
    } catch (const std::system_error&) {
        // No more threads to be had: those there are read the rest.
    }
    readParts();
    for (std::thread& thread : threads)
        thread.join();
    // A part after a Ctrl-Z holds nothing of the catalog: whether it was read does not matter.
    for (size_t p = 0; p < parts; ++p) {
        if (!read[p])
            return false;
        if (m_parts[p]->endedOnCtrlZ()) {
            m_parts.resize(p + 1);
            break;
        }
    }
    return true;
}

// The index a piece after another: the header and block tables, then the words, a half of the
// buckets on each of two threads (the words are turned from the parts' order, a group after
// another, to the file's, a bucket after another).
bool IndexBuilder::produce(const Put& put) const
{
    const QByteArray head = headerAndTables();
    if (!put(0, head.constData(), size_t(head.size())))
        return false;
    const size_t buckets = size_t(1) << m_layout.bucketBits;
    bool second = true;
    std::thread other;
    try {
        other = std::thread([&] { second = emitWords(put, head.size(), buckets / 2, buckets); });
    } catch (const std::system_error&) {
        second = emitWords(put, head.size(), buckets / 2, buckets);
    }
    const bool first = emitWords(put, head.size(), 0, buckets / 2);
    if (other.joinable())
        other.join();
    return first && second;
}

QByteArray IndexBuilder::headerAndTables() const
{
    std::vector<qint64> starts{0};
    std::vector<qint64> records;
    for (const auto& part : m_parts) {
        starts.insert(starts.end(), part->starts().begin() + 1, part->starts().end());
        records.insert(records.end(), part->records().begin(), part->records().end());
    }
    IndexHeader header{};
    std::memcpy(header.magic, IndexHeader::Magic, sizeof header.magic);
    header.version = IndexHeader::CurrentVersion;
    header.bucketBits = uint32_t(m_layout.bucketBits);
    header.lineDelimiter = m_options.lineDelimiter;
    header.maxLineLength = qMax(m_options.maxLineLength, 1);
    header.blockSize = m_layout.blockSize;
    header.blockCount = m_blocks;
    header.device = m_key.device;
    header.inode = m_key.inode;
    header.size = m_key.size;
    header.modified = m_key.modified;
    header.changed = m_key.changed;
    const qint64 tables = qint64((starts.size() + records.size()) * sizeof(qint64));
    QByteArray head(qint64(sizeof header) + tables, Qt::Uninitialized);
    char* out = head.data();
    std::memcpy(out + sizeof header, starts.data(), starts.size() * sizeof(qint64));
    std::memcpy(out + sizeof header + starts.size() * sizeof(qint64), records.data(),
                records.size() * sizeof(qint64));
    std::memcpy(out, &header, sizeof header);
    header.checksum = CatalogIndex::checksumOf(out, m_blocks);
    std::memcpy(out, &header, sizeof header);
    return head;
}

// The words of the buckets [firstBucket, lastBucket), put a megabyte at a time; the words start at
// offset in the file.
bool IndexBuilder::emitWords(const Put& put, qint64 offset, size_t firstBucket, size_t lastBucket) const
{
    const size_t groups = m_groupWords.size();
    const size_t chunkBuckets = qMax<size_t>(1, (size_t(1) << 17) / qMax<size_t>(groups, 1));
    std::vector<uint64_t> chunk(chunkBuckets * groups);
    for (size_t from = firstBucket; from < lastBucket; from += chunkBuckets) {
        const size_t to = qMin(lastBucket, from + chunkBuckets);
        // Bucket by bucket: the groups' cache lines read for one bucket hold the next seven too.
        for (size_t b = from; b < to; ++b) {
            for (size_t g = 0; g < groups; ++g)
                chunk[(b - from) * groups + g] = m_groupWords[g][b];
        }
        if (!put(offset + qint64(from * groups * sizeof(uint64_t)),
                 reinterpret_cast<const char*>(chunk.data()), (to - from) * groups * sizeof(uint64_t)))
            return false;
    }
    return true;
}
