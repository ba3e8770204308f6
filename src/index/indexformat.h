#pragma once

#include <cstdint>

// The layout of an index file (native byte order: the file never leaves the machine that wrote it):
//   IndexHeader
//   the bucket words, in sections of sectionGroups groups of 64 blocks (the last section may hold
//   fewer groups); each section:
//     uint64 rowChecksums[1 << bucketBits]      a hash of each bucket's row below
//     uint64 words[1 << bucketBits][groups]      for each bucket of pieces and each group of 64
//                                               blocks of the section, bit k set when block
//                                               64 * group + k holds such a piece (a bucket's words
//                                               side by side: a search reads a page or two for each
//                                               of its pieces and sections)
//   int64 blockStart[blockCount + 1]   where block k begins; block k is [blockStart[k], blockStart[k + 1])
//   int64 blockRecords[blockCount]     its records; MustRead set: the block is always read
// A block that is always read holds what a scan must see to report it: a Ctrl-Z (it is then the
// last block), a record that may be over-long, or the catalog's unfinished last record.
// The sections let the maker write the words as it goes, with a section or two in memory at once;
// the row checksums let a search check the rows it reads, and only those.
struct IndexHeader
{
    static constexpr char Magic[8] = {'T', 'L', 'V', 'I', 'D', 'X', '\r', '\n'};
    static constexpr uint32_t CurrentVersion = 5;
    static constexpr int64_t MustRead = int64_t(1) << 62;

    char magic[8];
    uint32_t version;
    uint32_t bucketBits;
    int32_t lineDelimiter;
    int32_t maxLineLength;
    int64_t blockSize;
    int64_t blockCount;
    int64_t sectionGroups;
    // The catalog it was built from.
    uint64_t device;
    uint64_t inode;
    int64_t size;
    int64_t modified; // nanoseconds since the epoch
    int64_t changed;  // the inode's change time, nanoseconds since the epoch
    // A hash of the header before it and of the block tables.
    uint64_t checksum;
};
