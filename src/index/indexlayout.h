#pragma once

#include <QtGlobal>

// How an index cuts its catalog and keeps its pieces. The blocks are about blockSize bytes (each
// ends at the first record end after a multiple of blockSize); the pieces go into 2^bucketBits
// buckets, so the index takes 2^bucketBits bits a block: with 64 KiB blocks and 15 bits, 1/16 of the
// catalog.
struct IndexLayout
{
    qint64 blockSize = qint64(1) << 16;
    int bucketBits = 15;
    // The catalog is read in parts on this many threads at once (0: one per core), each part at
    // least smallestPart bytes long.
    int threads = 0;
    qint64 smallestPart = qint64(8) << 20;
    // Each part reads this many bytes at a time.
    qint64 readSize = qint64(1) << 20;
    // The words of the index are made and written in sections of about this many bytes (a whole
    // group of blocks at least), a section or two in memory at a time: with 15-bit buckets, 64 groups
    // of 64 blocks, a quarter of a GiB of a catalog of 64 KiB blocks.
    qint64 sectionBytes = qint64(16) << 20;

    // The groups of 64 blocks in a section.
    qint64 sectionGroups() const { return qMax<qint64>(1, sectionBytes / (qint64(8) << bucketBits)); }
};
