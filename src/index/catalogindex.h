#pragma once

#include "catalogkey.h"
#include "indexformat.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <vector>

struct ScanOptions;

// An index file, read through a memory map: the blocks of a catalog and, for each group of 64 of
// them, which hold each bucket of pieces (see indexformat.h). The file is only ever replaced as a
// whole, never written in place, so the map stays what it was when opened. Opening checks the
// header and the block tables; the bucket rows are checked as a search reads them (rowsAreWhole).
class CatalogIndex final
{
public:
    CatalogIndex() = default;
    ~CatalogIndex();
    CatalogIndex(const CatalogIndex&) = delete;
    CatalogIndex& operator=(const CatalogIndex&) = delete;

    // Maps the index at path; true when its header and tables are whole, of this version, and it
    // was built from the catalog key names with the reading rules of options. Any other file is
    // ignored.
    bool open(const QString& path, const CatalogKey& key, const ScanOptions& options);
    bool isOpen() const { return m_header != nullptr; }
    void close();
    // The file opened: its device and inode.
    quint64 fileDevice() const { return m_fileDevice; }
    quint64 fileInode() const { return m_fileInode; }

    qint64 blockCount() const { return m_header->blockCount; }
    qint64 blockStart(qint64 block) const { return m_starts[block]; }
    qint64 blockRecords(qint64 block) const { return m_records[block] & ~IndexHeader::MustRead; }
    bool mustRead(qint64 block) const { return (m_records[block] & IndexHeader::MustRead) != 0; }
    int bucketBits() const { return int(m_header->bucketBits); }
    qint64 groupCount() const { return (blockCount() + 63) / 64; }
    // The words of a group of blocks: the word of bucket b is at [b * groupStride(group)].
    const uint64_t* groupWords(qint64 group) const;
    qint64 groupStride(qint64 group) const { return sectionWidth(group / m_header->sectionGroups); }

    // Whether the rows of these buckets, in every section, are as their checksums say.
    bool rowsAreWhole(const std::vector<uint32_t>& buckets) const;
    // Whether every row is.
    bool allRowsAreWhole() const;

    // Whether size bytes at data are an index laid out as indexformat.h says, its tables adding up
    // and its header checksum right (what the catalog or the options were, is not asked; nor are
    // the bucket rows).
    static bool isWhole(const char* data, qint64 size);
    // The checksum of an index's header (up to the checksum) and block tables.
    static uint64_t checksumOf(const char* header, const char* tables, qint64 blockCount);
    // The checksum of one bucket's row of words in a section.
    static uint64_t rowChecksum(const uint64_t* row, qint64 words, qint64 section, uint64_t bucket);
    // Where section starts (its row checksums, then its rows).
    static qint64 sectionOffset(qint64 section, qint64 sectionGroups, int bucketBits);
    // Where the words of groups groups end, and the block tables begin.
    static qint64 wordsEnd(qint64 groups, qint64 sectionGroups, int bucketBits);
    // The bytes of the block tables of blockCount blocks.
    static qint64 tablesSize(qint64 blockCount);
    // The file size of an index of blockCount blocks with bucketBits-bit buckets, in sections of
    // sectionGroups groups.
    static qint64 fileSize(qint64 blockCount, int bucketBits, qint64 sectionGroups);

private:
    qint64 sectionCount() const;
    // The groups of a section: sectionGroups, or fewer in the last.
    qint64 sectionWidth(qint64 section) const;
    const uint64_t* sectionChecksums(qint64 section) const;
    bool rowIsWhole(qint64 section, uint32_t bucket) const;

    void* m_map = nullptr;
    qint64 m_mapSize = 0;
    quint64 m_fileDevice = 0;
    quint64 m_fileInode = 0;
    const IndexHeader* m_header = nullptr;
    const qint64* m_starts = nullptr;
    const qint64* m_records = nullptr;
};
