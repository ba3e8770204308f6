#include "indexsections.h"

#include "catalogindex.h"

#include <algorithm>
#include <utility>

IndexSections::IndexSections(int bucketBits, qint64 sectionGroups, qint64 maxGroups, Put put)
    : m_bucketBits(bucketBits), m_sectionGroups(qMax<qint64>(1, sectionGroups)), m_maxGroups(maxGroups),
      m_put(std::move(put)), m_written(size_t((maxGroups + m_sectionGroups - 1) / m_sectionGroups), 0)
{
}

// The groups a section holds: all it may, but fewer in the last, once the catalog's end is known.
qint64 IndexSections::widthOf(qint64 section) const
{
    const qint64 groups = m_end >= 0 ? m_end : m_maxGroups;
    return qMin(m_sectionGroups, groups - section * m_sectionGroups);
}

bool IndexSections::deliver(qint64 group, const uint64_t* words, bool last)
{
    const size_t buckets = size_t(1) << m_bucketBits;
    std::unique_lock lock(m_mutex);
    if (m_failed)
        return false;
    if (group < 0 || group >= m_maxGroups) {
        m_failed = true;
        return false;
    }
    if (m_end >= 0 && group >= m_end)
        return true; // read past the catalog's end
    const qint64 section = group / m_sectionGroups;
    const qint64 at = group - section * m_sectionGroups;
    Section& open = m_open[section];
    if (open.handedIn.empty()) {
        open.handedIn.assign(size_t(widthOf(section)), 0);
        open.words.resize(open.handedIn.size() * buckets);
    }
    std::copy(words, words + buckets, open.words.begin() + qsizetype(size_t(at) * buckets));
    open.count += open.handedIn[size_t(at)] ? 0 : 1;
    open.handedIn[size_t(at)] = 1;
    if (last) {
        // The sections after it hold no group of the catalog; nor does its own after the group.
        m_end = group + 1;
        m_open.erase(m_open.upper_bound(section), m_open.end());
        open.count = std::count(open.handedIn.begin(), open.handedIn.begin() + qsizetype(at) + 1, 1);
    }
    const qint64 width = widthOf(section);
    if (open.count < width)
        return true;
    // Written outside the lock: the other parts go on reading meanwhile.
    const Section done = std::move(open);
    m_open.erase(section);
    lock.unlock();
    const bool written = writeOut(section, done, width);
    lock.lock();
    m_written[size_t(section)] = written ? 1 : 0;
    m_failed = m_failed || !written;
    return written;
}

qint64 IndexSections::writtenGroups() const
{
    const std::lock_guard lock(m_mutex);
    if (m_failed || m_end < 1)
        return -1;
    const qint64 sections = (m_end + m_sectionGroups - 1) / m_sectionGroups;
    for (qint64 section = 0; section < sections; ++section) {
        if (!m_written[size_t(section)])
            return -1;
    }
    return m_end;
}

// The section's rows, a bucket after another, put a megabyte at a time, and then their checksums.
bool IndexSections::writeOut(qint64 section, const Section& done, qint64 width) const
{
    const size_t buckets = size_t(1) << m_bucketBits;
    const qint64 offset = CatalogIndex::sectionOffset(section, m_sectionGroups, m_bucketBits);
    const qint64 rowsAt = offset + qint64(buckets * sizeof(uint64_t));
    const size_t groups = size_t(width);
    const size_t chunkBuckets = qMax<size_t>(1, (size_t(1) << 17) / groups);
    std::vector<uint64_t> chunk(chunkBuckets * groups);
    std::vector<uint64_t> checksums(buckets);
    for (size_t from = 0; from < buckets; from += chunkBuckets) {
        const size_t to = qMin(buckets, from + chunkBuckets);
        // Bucket by bucket: the groups' cache lines read for one bucket hold the next seven too.
        for (size_t b = from; b < to; ++b) {
            uint64_t* row = chunk.data() + (b - from) * groups;
            for (size_t g = 0; g < groups; ++g)
                row[g] = done.words[g * buckets + b];
            checksums[b] = CatalogIndex::rowChecksum(row, width, section, b);
        }
        if (!m_put(rowsAt + qint64(from * groups * sizeof(uint64_t)),
                   reinterpret_cast<const char*>(chunk.data()), (to - from) * groups * sizeof(uint64_t)))
            return false;
    }
    return m_put(offset, reinterpret_cast<const char*>(checksums.data()), buckets * sizeof(uint64_t));
}
