#pragma once

#include "catalogkey.h"
#include "indexformat.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>

struct ScanOptions;

// An index file, read through a memory map: the blocks of a catalog and, for each group of 64 of
// them, which hold each bucket of pieces (see indexformat.h). The file is only ever replaced as a
// whole, never written in place, so the map stays what it was when opened.
class CatalogIndex final
{
public:
    CatalogIndex() = default;
    ~CatalogIndex();
    CatalogIndex(const CatalogIndex&) = delete;
    CatalogIndex& operator=(const CatalogIndex&) = delete;

    // Maps the index at path; true when it is whole, of this version, and was built from the
    // catalog key names with the reading rules of options. Any other file is ignored.
    bool open(const QString& path, const CatalogKey& key, const ScanOptions& options);
    bool isOpen() const { return m_header != nullptr; }

    qint64 blockCount() const { return m_header->blockCount; }
    qint64 blockStart(qint64 block) const { return m_starts[block]; }
    qint64 blockRecords(qint64 block) const { return m_records[block] & ~IndexHeader::MustRead; }
    bool mustRead(qint64 block) const { return (m_records[block] & IndexHeader::MustRead) != 0; }
    int bucketBits() const { return int(m_header->bucketBits); }
    qint64 groupCount() const { return (blockCount() + 63) / 64; }
    // The words of a group of blocks: the word of bucket b is at [b * groupCount()].
    const uint64_t* groupWords(qint64 group) const { return m_words + group; }

    // Whether size bytes at data are an index laid out as indexformat.h says, its tables adding up
    // and its checksum right (what the catalog or the options were, is not asked).
    static bool isWhole(const char* data, qint64 size);
    // The checksum of an index's header (up to the checksum) and block tables.
    static uint64_t checksumOf(const char* data, qint64 blockCount);
    // The file size of an index of blockCount blocks with bucketBits-bit buckets.
    static qint64 fileSize(qint64 blockCount, int bucketBits);

private:
    void close();

    void* m_map = nullptr;
    qint64 m_mapSize = 0;
    const IndexHeader* m_header = nullptr;
    const qint64* m_starts = nullptr;
    const qint64* m_records = nullptr;
    const uint64_t* m_words = nullptr;
};
