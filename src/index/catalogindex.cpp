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

qint64 tablesSize(qint64 blockCount)
{
    return qint64(sizeof(qint64)) * (2 * blockCount + 1);
}

} // namespace

CatalogIndex::~CatalogIndex()
{
    close();
}

void CatalogIndex::close()
{
    if (m_map)
        ::munmap(m_map, size_t(m_mapSize));
    m_map = nullptr;
    m_mapSize = 0;
    m_header = nullptr;
}

qint64 CatalogIndex::fileSize(qint64 blockCount, int bucketBits)
{
    const qint64 groups = (blockCount + 63) / 64;
    return qint64(sizeof(IndexHeader)) + tablesSize(blockCount) + (groups << bucketBits) * 8;
}

uint64_t CatalogIndex::checksumOf(const char* data, qint64 blockCount)
{
    // FNV-1a over 64-bit words: the header before its checksum, then the tables.
    uint64_t hash = 0xCBF29CE484222325ull;
    const auto add = [&hash](const char* from, qint64 bytes) {
        for (qint64 i = 0; i + 8 <= bytes; i += 8) {
            uint64_t word;
            std::memcpy(&word, from + i, 8);
            hash = (hash ^ word) * 0x100000001B3ull;
        }
    };
    add(data, qint64(offsetof(IndexHeader, checksum)));
    add(data + sizeof(IndexHeader), tablesSize(blockCount));
    return hash;
}

bool CatalogIndex::isWhole(const char* data, qint64 size)
{
    if (size < qint64(sizeof(IndexHeader)))
        return false;
    IndexHeader header;
    std::memcpy(&header, data, sizeof header);
    if (std::memcmp(header.magic, IndexHeader::Magic, sizeof header.magic) != 0 ||
        header.version != IndexHeader::CurrentVersion || header.bucketBits < FewestBucketBits ||
        header.bucketBits > MostBucketBits || header.blockCount < 1 ||
        header.blockCount > (qint64(1) << 40) || header.size < 0 ||
        fileSize(header.blockCount, int(header.bucketBits)) != size ||
        checksumOf(data, header.blockCount) != header.checksum)
        return false;
    // The blocks follow one another from the catalog's start to its end.
    const auto* starts = reinterpret_cast<const qint64*>(data + sizeof(IndexHeader));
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
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= qint64(sizeof(IndexHeader)))
        map = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return false;
    m_map = map;
    m_mapSize = status.st_size;
    const char* data = static_cast<const char*>(map);
    const auto* header = reinterpret_cast<const IndexHeader*>(data);
    const bool fits = isWhole(data, m_mapSize) && header->lineDelimiter == options.lineDelimiter &&
                      header->maxLineLength == options.maxLineLength && header->device == key.device &&
                      header->inode == key.inode && header->size == key.size &&
                      header->modified == key.modified && header->changed == key.changed;
    if (!fits) {
        close();
        return false;
    }
    m_header = header;
    m_starts = reinterpret_cast<const qint64*>(data + sizeof(IndexHeader));
    m_records = m_starts + header->blockCount + 1;
    m_words = reinterpret_cast<const uint64_t*>(m_records + header->blockCount);
    return true;
}
