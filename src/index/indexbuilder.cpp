#include "indexbuilder.h"

#include "catalogindex.h"
#include "indexformat.h"
#include "indexpart.h"
#include "indexsections.h"
#include "recordreader.h"

#include <cerrno>
#include <cstring>
#include <mutex>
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

qint64 IndexBuilder::write(int fd, const CatalogKey& key, const Put& put, const std::atomic<bool>* stop)
{
    m_parts.clear();
    if (!RecordReader::DelimiterFindable(m_options.lineDelimiter) || !key.isValid() ||
        m_layout.blockSize < 1 || m_layout.readSize < 1 || m_layout.bucketBits < 6 ||
        CatalogKey::ofOpenFile(fd) != key)
        return -1;
    // Block k ends at the first record start at or after (k + 1) * blockSize, but for the last.
    const qint64 mostGroups = (key.size / m_layout.blockSize + 1 + 63) / 64;
    IndexSections sections(m_layout.bucketBits, m_layout.sectionGroups(), mostGroups, put);
    const IndexPart::GroupSink groups = [&sections](qint64 group, const uint64_t* words, bool last) {
        return sections.deliver(group, words, last);
    };
    const bool read = readParts(fd, key.size, plan(fd, key.size), stop, groups);
    const qint64 written = sections.writtenGroups();
    qint64 blocks = 0;
    for (const auto& part : m_parts)
        blocks += qint64(part->records().size());
    const bool whole =
        read && written >= 0 && (blocks + 63) / 64 == written && CatalogKey::ofOpenFile(fd) == key;
    const QByteArray head = whole ? headerAndTables(key, blocks) : QByteArray();
    m_parts.clear();
    if (!whole)
        return -1;
    const qint64 tablesAt = CatalogIndex::wordsEnd(written, m_layout.sectionGroups(), m_layout.bucketBits);
    const qint64 headerSize = qint64(sizeof(IndexHeader));
    if (!put(tablesAt, head.constData() + headerSize, size_t(head.size() - headerSize)) ||
        !put(0, head.constData(), size_t(headerSize)))
        return -1;
    return tablesAt + head.size() - headerSize;
}

QByteArray IndexBuilder::build(int fd, const CatalogKey& key, const std::atomic<bool>* stop)
{
    QByteArray index;
    std::mutex growing;
    const qint64 size = write(
        fd, key,
        [&](qint64 offset, const char* bytes, size_t count) {
            const std::lock_guard lock(growing);
            if (index.size() < offset + qint64(count))
                index.resize(offset + qint64(count));
            std::memcpy(index.data() + offset, bytes, count);
            return true;
        },
        stop);
    if (size < 0)
        return {};
    index.truncate(size);
    return index;
}

bool IndexBuilder::writeTo(int fd, const CatalogKey& key, int out, const std::atomic<bool>* stop,
                           int* writeError)
{
    std::atomic<int> error{0};
    const qint64 size = write(
        fd, key,
        [out, &error](qint64 offset, const char* bytes, size_t count) {
            while (count > 0) {
                const ssize_t wrote = ::pwrite(out, bytes, count, offset);
                if (wrote < 0 && errno == EINTR)
                    continue;
                if (wrote <= 0) {
                    error = wrote < 0 ? errno : ENOSPC;
                    return false;
                }
                bytes += wrote;
                count -= size_t(wrote);
                offset += wrote;
            }
            return true;
        },
        stop);
    // Words written past the end (of parts read after a Ctrl-Z) are cut off.
    if (size >= 0 && ::ftruncate(out, size) != 0)
        error = errno;
    if (writeError)
        *writeError = error;
    return size >= 0 && error == 0;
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
                             const std::atomic<bool>* stop, const IndexPart::GroupSink& groups)
{
    const size_t parts = starts.size();
    for (size_t k = 0; k < parts; ++k)
        m_parts.push_back(std::make_unique<IndexPart>(m_options, m_layout, starts[k].block,
                                                      k + 1 < parts ? starts[k + 1].block : -1));
    std::vector<char> read(parts, 0);
    std::atomic<size_t> next{0};
    const auto readParts = [&] {
        for (size_t k = next++; k < parts; k = next++)
            read[k] = m_parts[k]->read(fd, starts[k].position, size, stop, groups);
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

QByteArray IndexBuilder::headerAndTables(const CatalogKey& key, qint64 blocks) const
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
    header.blockCount = blocks;
    header.sectionGroups = m_layout.sectionGroups();
    header.device = key.device;
    header.inode = key.inode;
    header.size = key.size;
    header.modified = key.modified;
    header.changed = key.changed;
    const qint64 tables = qint64((starts.size() + records.size()) * sizeof(qint64));
    QByteArray head(qint64(sizeof header) + tables, Qt::Uninitialized);
    char* out = head.data();
    std::memcpy(out + sizeof header, starts.data(), starts.size() * sizeof(qint64));
    std::memcpy(out + sizeof header + starts.size() * sizeof(qint64), records.data(),
                records.size() * sizeof(qint64));
    std::memcpy(out, &header, sizeof header);
    header.checksum = CatalogIndex::checksumOf(out, out + sizeof header, blocks);
    std::memcpy(out, &header, sizeof header);
    return head;
}
