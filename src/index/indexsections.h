#pragma once

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

// The bucket words of an index being made, gathered a section at a time (see indexformat.h) and
// written as soon as a section has all its groups, so the maker holds a section or two in memory
// whatever the catalog's size. The parts of the catalog, read side by side, hand in their groups
// in any order; the one that ends the catalog says so, and the groups after it (of parts read past
// a Ctrl-Z) are dropped.
class IndexSections final
{
public:
    // Where a piece of the index goes, and its bytes; false when it cannot be put there. Called
    // from several threads at once, for pieces that do not overlap.
    using Put = std::function<bool(qint64 offset, const char* bytes, size_t size)>;

    // The index has at most maxGroups groups of 64 blocks.
    IndexSections(int bucketBits, qint64 sectionGroups, qint64 maxGroups, Put put);

    // A group's words, one a bucket; last: no group comes after it in the catalog. False when the
    // group cannot be taken or a section could not be written: the index is then not whole.
    bool deliver(qint64 group, const uint64_t* words, bool last);
    // After every part is read: the groups of the catalog when every section of them is written, else -1.
    qint64 writtenGroups() const;

private:
    struct Section
    {
        std::vector<uint64_t> words;   // group after group, a word a bucket
        std::vector<uint8_t> handedIn; // a byte a group
        qint64 count = 0;
    };

    qint64 widthOf(qint64 section) const;
    bool writeOut(qint64 section, const Section& words, qint64 width) const;

    const int m_bucketBits;
    const qint64 m_sectionGroups;
    const qint64 m_maxGroups;
    const Put m_put;

    mutable std::mutex m_mutex;
    std::map<qint64, Section> m_open;
    std::vector<uint8_t> m_written; // a byte a section
    qint64 m_end = -1;              // the groups of the catalog, once known
    bool m_failed = false;
};
