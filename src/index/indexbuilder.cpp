#include "indexbuilder.h"

#include "catalogindex.h"
#include "indexformat.h"
#include "indexpart.h"
#include "recordreader.h"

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
    char buffer[1 << 16];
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

} // namespace

IndexBuilder::IndexBuilder(const ScanOptions& options, const IndexLayout& layout)
    : m_options(options), m_layout(layout)
{
}

IndexBuilder::~IndexBuilder() = default;

QByteArray IndexBuilder::build(int fd, const CatalogKey& key, const std::atomic<bool>* stop)
{
    if (!RecordReader::DelimiterFindable(m_options.lineDelimiter) || !key.isValid() ||
        m_layout.blockSize < 1 || m_layout.readSize < 1 || m_layout.bucketBits < 6 ||
        CatalogKey::ofOpenFile(fd) != key)
        return {};
    if (!readParts(fd, key.size, plan(fd, key.size), stop) || CatalogKey::ofOpenFile(fd) != key)
        return {};
    return written(key);
}

// Where the parts start: every part but the last holds the same number of whole groups of blocks.
std::vector<IndexBuilder::PartStart> IndexBuilder::plan(int fd, qint64 size) const
{
    const int threads =
        m_layout.threads > 0 ? m_layout.threads : int(qBound(1u, std::thread::hardware_concurrency(), 8u));
    const qint64 groupBytes = 64 * m_layout.blockSize;
    const qint64 groups = qMax<qint64>(1, (size + groupBytes - 1) / groupBytes);
    const qint64 leastGroups = qMax<qint64>(1, (m_layout.smallestPart + groupBytes - 1) / groupBytes);
    const qint64 partGroups = qMax((groups + threads - 1) / threads, leastGroups);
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
    const auto readPart = [&](size_t k) { read[k] = m_parts[k]->read(fd, starts[k].position, size, stop); };
    std::vector<std::thread> threads;
    size_t k = 1;
    try {
        for (; k < parts; ++k)
            threads.emplace_back(readPart, k);
    } catch (const std::system_error&) {
        // No more threads to be had: the calling thread reads the rest too.
    }
    readPart(0);
    for (size_t rest = k; rest < parts; ++rest)
        readPart(rest);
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

QByteArray IndexBuilder::written(const CatalogKey& key) const
{
    std::vector<qint64> starts{0};
    std::vector<qint64> records;
    std::vector<const uint64_t*> groupWords; // each group's words, in the part that made them
    const size_t buckets = size_t(1) << m_layout.bucketBits;
    for (const auto& part : m_parts) {
        starts.insert(starts.end(), part->starts().begin() + 1, part->starts().end());
        records.insert(records.end(), part->records().begin(), part->records().end());
        for (size_t g = 0; g * buckets < part->words().size(); ++g)
            groupWords.push_back(part->words().data() + g * buckets);
    }
    const qint64 blocks = qint64(records.size());
    QByteArray index(CatalogIndex::fileSize(blocks, m_layout.bucketBits), Qt::Uninitialized);
    IndexHeader header{};
    std::memcpy(header.magic, IndexHeader::Magic, sizeof header.magic);
    header.version = IndexHeader::CurrentVersion;
    header.bucketBits = uint32_t(m_layout.bucketBits);
    header.lineDelimiter = m_options.lineDelimiter;
    header.maxLineLength = qMax(m_options.maxLineLength, 1);
    header.blockSize = m_layout.blockSize;
    header.blockCount = blocks;
    header.device = key.device;
    header.inode = key.inode;
    header.size = key.size;
    header.modified = key.modified;
    header.changed = key.changed;
    char* out = index.data();
    char* tables = out + sizeof header;
    std::memcpy(tables, starts.data(), starts.size() * sizeof(qint64));
    std::memcpy(tables + starts.size() * sizeof(qint64), records.data(), records.size() * sizeof(qint64));
    // Made a group after another, kept a bucket after another.
    auto* words = reinterpret_cast<uint64_t*>(tables + (starts.size() + records.size()) * sizeof(qint64));
    const size_t groups = groupWords.size();
    // Bucket by bucket: the groups' cache lines read for one bucket hold the next seven too.
    for (size_t b = 0; b < buckets; ++b) {
        for (size_t g = 0; g < groups; ++g)
            words[b * groups + g] = groupWords[g][b];
    }
    std::memcpy(out, &header, sizeof header);
    header.checksum = CatalogIndex::checksumOf(out, blocks);
    std::memcpy(out, &header, sizeof header);
    return index;
}
