/*
 * Reads and checks an index file through a read-only shared memory map. The static helpers give
 * the layout: the header, then sections of groups, each holding 2^bucketBits row checksums and
 * then one row a bucket with a word for each of its groups, and finally the block tables. open
 * maps the file and accepts it only when isWhole passes and the header matches the catalog key and
 * the options; it then keeps pointers to the header and tables. The accessors need an open index.
 * Bucket rows are checked only by rowsAreWhole and allRowsAreWhole.
 */
#include "catalogindex.h"

#include "catalogscan.h"

#include <QFile>

#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bucket sizes an index may have: below it the buckets fill up, above it the index outgrows
// its catalog.
constexpr uint32_t FewestBucketBits = 6;
constexpr uint32_t MostBucketBits = 24;

qint64 rowBytes(int bucketBits)
{
    // One word a bucket: at 6 bits, 8 << 6 = 512 bytes.
    return qint64(sizeof(uint64_t)) << bucketBits;
}

} // namespace

CatalogIndex::~CatalogIndex()
{
    close();
}

void CatalogIndex::close()
{
    // m_fileDevice and m_fileInode are kept, so they still name the last file mapped.
    if (m_map)
        ::munmap(m_map, size_t(m_mapSize));
    m_map = nullptr;
    m_mapSize = 0;
    m_header = nullptr;
}

qint64 CatalogIndex::tablesSize(qint64 blockCount)
{
    // blockCount + 1 starts (the last is the catalog's end), then blockCount record words: 200
    // blocks take 8 * 401 = 3208 bytes.
    return qint64(sizeof(qint64)) * (2 * blockCount + 1);
}

qint64 CatalogIndex::sectionOffset(qint64 section, qint64 sectionGroups, int bucketBits)
{
    // Each section before this one holds sectionGroups + 1 rows: one of checksums, then one row
    // for each of its groups.
    return qint64(sizeof(IndexHeader)) + section * (sectionGroups + 1) * rowBytes(bucketBits);
}

qint64 CatalogIndex::wordsEnd(qint64 groups, qint64 sectionGroups, int bucketBits)
{
    // The last section may hold fewer groups: 4 groups in sections of 3 make 2 sections and 6
    // rows, so at 6 bits the words end 3072 bytes after the header.
    const qint64 sections = (groups + sectionGroups - 1) / sectionGroups;
    return qint64(sizeof(IndexHeader)) + (groups + sections) * rowBytes(bucketBits);
}

qint64 CatalogIndex::fileSize(qint64 blockCount, int bucketBits, qint64 sectionGroups)
{
    // 64 blocks a group, rounded up: 200 blocks make 4 groups.
    const qint64 groups = (blockCount + 63) / 64;
    return wordsEnd(groups, sectionGroups, bucketBits) + tablesSize(blockCount);
}

uint64_t CatalogIndex::checksumOf(const char* header, const char* tables, qint64 blockCount)
{
    // FNV-1a over 64-bit words: the header before its checksum, then the tables.
    uint64_t hash = 0xCBF29CE484222325ull;
    const auto add = [&hash](const char* from, qint64 bytes) {
        // Only whole 8-byte words are added; a tail shorter than 8 bytes is not hashed.
        for (qint64 i = 0; i + 8 <= bytes; i += 8) {
            uint64_t word;
            // Copied out, since from + i need not be aligned for a 64-bit read.
            std::memcpy(&word, from + i, 8);
            hash = (hash ^ word) * 0x100000001B3ull;
        }
    };
    add(header, qint64(offsetof(IndexHeader, checksum)));
    add(tables, tablesSize(blockCount));
    return hash;
}

uint64_t CatalogIndex::rowChecksum(const uint64_t* row, qint64 words, qint64 section, uint64_t bucket)
{
    // A multiply and a shift a word: each step mixes the word into every bit and can be undone, so a
    // word changed alone always changes the sum. The row's place goes in first: a row read from
    // another place (a misplaced write) does not pass for this one.
    uint64_t hash = ((uint64_t(section) << 32) ^ bucket ^ (uint64_t(words) << 56)) * 0x9E3779B97F4A7C15ull;
    for (qint64 i = 0; i < words; ++i) {
        hash = (hash ^ row[i]) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 31;
    }
    return hash;
}

bool CatalogIndex::isWhole(const char* data, qint64 size)
{
    if (size < qint64(sizeof(IndexHeader)))
        return false;
    IndexHeader header;
    std::memcpy(&header, data, sizeof header);
    // Within these bounds fileSize stays below 2^63, and an exact match with size keeps the tables
    // read below inside data.
    if (std::memcmp(header.magic, IndexHeader::Magic, sizeof header.magic) != 0 ||
        header.version != IndexHeader::CurrentVersion || header.bucketBits < FewestBucketBits ||
        header.bucketBits > MostBucketBits || header.blockCount < 1 ||
        header.blockCount > (qint64(1) << 40) || header.sectionGroups < 1 ||
        header.sectionGroups > (qint64(1) << 40) || header.size < 0 ||
        fileSize(header.blockCount, int(header.bucketBits), header.sectionGroups) != size)
        return false;
    const qint64 groups = (header.blockCount + 63) / 64;
    const char* tables = data + wordsEnd(groups, header.sectionGroups, int(header.bucketBits));
    if (checksumOf(data, tables, header.blockCount) != header.checksum)
        return false;
    // The blocks follow one another from the catalog's start to its end.
    const auto* starts = reinterpret_cast<const qint64*>(tables);
    // Empty blocks are allowed: a start need only be no lower than the one before it.
    if (starts[0] != 0 || starts[header.blockCount] != header.size)
        return false;
    for (qint64 k = 0; k < header.blockCount; ++k) {
        if (starts[k + 1] < starts[k])
            return false;
    }
    return true;
}

bool CatalogIndex::open(const QString& path, const CatalogKey& key, const ScanOptions& options)
{
    close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    void* map = MAP_FAILED;
    // Only a regular file at least as large as the header is mapped.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= qint64(sizeof(IndexHeader)))
        map = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return false;
    m_map = map;
    m_mapSize = status.st_size;
    // Set before the checks, so after a failed open they still name this file.
    m_fileDevice = quint64(status.st_dev);
    m_fileInode = quint64(status.st_ino);
    const char* data = static_cast<const char*>(map);
    const auto* header = reinterpret_cast<const IndexHeader*>(data);
    // isWhole comes first, and && stops there when it fails, so the header fields are compared
    // only once the file is known to be large enough.
    const bool fits = isWhole(data, m_mapSize) && header->lineDelimiter == options.lineDelimiter &&
                      header->maxLineLength == options.maxLineLength && header->device == key.device &&
                      header->inode == key.inode && header->size == key.size &&
                      header->modified == key.modified && header->changed == key.changed;
    if (!fits) {
        close();
        return false;
    }
    m_header = header;
    const qint64 groups = (header->blockCount + 63) / 64;
    m_starts = reinterpret_cast<const qint64*>(
        data + wordsEnd(groups, header->sectionGroups, int(header->bucketBits)));
    // The record words follow the blockCount + 1 starts.
    m_records = m_starts + header->blockCount + 1;
    return true;
}

qint64 CatalogIndex::sectionCount() const
{
    return (groupCount() + m_header->sectionGroups - 1) / m_header->sectionGroups;
}

qint64 CatalogIndex::sectionWidth(qint64 section) const
{
    // The last section may be narrower: 4 groups in sections of 3 give section 1 a width of 1.
    return qMin(m_header->sectionGroups, groupCount() - section * m_header->sectionGroups);
}

const uint64_t* CatalogIndex::sectionChecksums(qint64 section) const
{
    return reinterpret_cast<const uint64_t*>(static_cast<const char*>(m_map) +
                                             sectionOffset(section, m_header->sectionGroups, bucketBits()));
}

const uint64_t* CatalogIndex::groupWords(qint64 group) const
{
    const qint64 section = group / m_header->sectionGroups;
    // Past the section's checksums; the rows are bucket by bucket, so the returned pointer is the
    // group's column, and bucket b's word is b * width further on.
    const uint64_t* rows = sectionChecksums(section) + (qint64(1) << bucketBits());
    return rows + (group - section * m_header->sectionGroups);
}

bool CatalogIndex::rowIsWhole(qint64 section, uint32_t bucket) const
{
    const qint64 width = sectionWidth(section);
    const uint64_t* checksums = sectionChecksums(section);
    // Bucket's row: width words, one for each group of the section.
    const uint64_t* row = checksums + (qint64(1) << bucketBits()) + qint64(bucket) * width;
    return rowChecksum(row, width, section, bucket) == checksums[bucket];
}

bool CatalogIndex::rowsAreWhole(const std::vector<uint32_t>& buckets) const
{
    // Stops at the first row whose checksum does not match; an empty bucket list passes.
    for (qint64 section = 0; section < sectionCount(); ++section) {
        for (const uint32_t bucket : buckets) {
            if (!rowIsWhole(section, bucket))
                return false;
        }
    }
    return true;
}

bool CatalogIndex::allRowsAreWhole() const
{
    const uint32_t buckets = uint32_t(1) << bucketBits();
    for (qint64 section = 0; section < sectionCount(); ++section) {
        for (uint32_t bucket = 0; bucket < buckets; ++bucket) {
            if (!rowIsWhole(section, bucket))
                return false;
        }
    }
    return true;
}
