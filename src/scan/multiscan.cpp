#include "multiscan.h"

#include "catalogfile.h"
#include "largecatalogscanner.h"
#include "partitionbuffer.h"
#include "partreporter.h"
#include "recordscanner.h"
#include "regularexpression.h"
#include "scansink.h"
#include "splitscan.h"

#include <limits>
#include <system_error>
#include <tuple>
#include <thread>

namespace {

// How far ahead of the catalog being reported the readers may go, in catalogs a thread...
constexpr int AheadPerThread = 8;
// ...taking up to this many catalogs in a row at a time, so the calling thread, which reports them
// in order, waits for a reader once a run instead of once a catalog (each wait is a sleep and a
// wake-up, as dear as scanning a small catalog).
constexpr int ClaimRun = 4;
// ...and what all catalogs read ahead may hold of matches not yet reported, together.
constexpr qsizetype HeldBytes = 32 << 20;
// The calling thread reads ahead only catalogs this small: it holds their matches whole, since it
// cannot wait for itself to take them.
constexpr qint64 OwnReadBytes = 1 << 20;

// A reader's own filter, lent to the buffer of each catalog it reads.
class LentFilter final : public MatchFilter
{
public:
    explicit LentFilter(MatchFilter& filter) : m_filter(filter) {}
    bool keeps(QByteArrayView record) override { return m_filter.keeps(record); }

private:
    MatchFilter& m_filter;
};

} // namespace

CatalogListClient::~CatalogListClient() = default;

bool CatalogListClient::wantsRecords() const
{
    return true;
}

std::unique_ptr<MatchFilter> CatalogListClient::matchFilter() const
{
    return nullptr;
}

// One catalog of the list. Claimed by whichever thread reads it; a reader publishes it once open.
struct MultiScan::Slot
{
    bool claimed = false;   // under m_mutex
    bool published = false; // under m_mutex
    std::unique_ptr<CatalogFile> file;
    std::unique_ptr<PartitionBuffer> buffer; // none: the calling thread scans the catalog itself
};

// A thread that reads catalogs ahead, with its own copies of the expressions and its own filter.
// The calling thread has one too, with the run's own expressions, for its reading ahead.
struct MultiScan::Reader
{
    std::array<std::unique_ptr<RegularExpression>, 3> copies;
    std::array<RegularExpression*, 3> slots{};
    std::unique_ptr<MatchFilter> filter;
    bool keepRecords = true;
    qsizetype capacity = 0;
    qint64 largest = -1; // the largest catalog it reads ahead; -1: any that is not split
    std::thread thread;
};

MultiScan::MultiScan(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots)
    : m_options(options), m_slots(exprSlots)
{
}

MultiScan::~MultiScan()
{
    stopReaders();
}

void MultiScan::run(const QList<FilePath>& paths, CatalogListClient& client)
{
    m_paths = paths;
    m_catalogs.clear();
    for (qsizetype i = 0; i < paths.size(); ++i)
        m_catalogs.push_back(std::make_unique<Slot>());
    m_head = 0;
    m_nextFree = 0;
    m_stop = false;
    m_stopScans = false;
    if (paths.size() > 1)
        startReaders(client);
    bool goOn = true;
    for (int index = 0; index < int(paths.size()) && goOn; ++index)
        reportOne(index, client, &goOn);
    stopReaders();
}

void MultiScan::startReaders(CatalogListClient& client)
{
    const int wanted = qMin(ScanThreads(m_options) - 1, int(m_paths.size()) - 1);
    m_reach = AheadPerThread * (wanted + 1);
    m_capacity = HeldBytes / m_reach;
    for (int k = 0; k < wanted; ++k) {
        auto reader = std::make_unique<Reader>();
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i] && !(reader->copies[i] = m_slots[i]->clone()))
                return; // no copy to be had: the threads started so far do
            reader->slots[i] = reader->copies[i].get();
        }
        reader->filter = client.matchFilter();
        reader->keepRecords = client.wantsRecords();
        reader->capacity = m_capacity;
        if (!m_own) {
            m_own = std::make_unique<Reader>();
            m_own->slots = m_slots;
            m_own->filter = client.matchFilter();
            m_own->keepRecords = client.wantsRecords();
            m_own->capacity = std::numeric_limits<qsizetype>::max();
            m_own->largest = OwnReadBytes;
        }
        Reader& started = *reader;
        m_readers.push_back(std::move(reader));
        try {
            started.thread = std::thread([this, &started] { read(started); });
        } catch (const std::system_error&) {
            m_readers.pop_back(); // no thread to be had: the calling thread reads the rest
            return;
        }
    }
}

void MultiScan::stopReaders()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_stopScans = true;
        // A reader may wait for its catalog's matches to be taken: they never will be.
        for (const auto& slot : m_catalogs) {
            if (slot->buffer)
                slot->buffer->wake();
        }
    }
    m_changed.notify_all();
    for (const auto& reader : m_readers)
        reader->thread.join();
    m_readers.clear();
    m_own.reset();
    m_catalogs.clear();
}

void MultiScan::read(Reader& reader)
{
    for (auto [index, end] = claimAhead(); index < end; std::tie(index, end) = claimAhead()) {
        for (; index < end; ++index)
            scanAhead(reader, index);
    }
}

// The next unclaimed catalogs in a row within reach of the one being reported, claimed, as [first,
// end); an empty range when none is left.
std::pair<int, int> MultiScan::claimAhead()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (const int first = claimNext(); first >= 0) {
            const int reach = qMin(m_head + m_reach, int(m_catalogs.size()));
            int end = first + 1;
            while (end < reach && end - first < ClaimRun && !m_catalogs[size_t(end)]->claimed)
                m_catalogs[size_t(end++)]->claimed = true;
            m_nextFree = qMax(m_nextFree, end);
            return {first, end};
        }
        if (m_stop || m_nextFree >= int(m_catalogs.size()))
            return {0, 0};
        const int head = m_head;
        wait(lock, [this, head] { return m_stop || m_head != head; });
    }
}

// Under m_mutex: the next unclaimed catalog within reach, claimed; -1 when there is none now.
int MultiScan::claimNext()
{
    while (m_nextFree < int(m_catalogs.size()) && m_catalogs[size_t(m_nextFree)]->claimed)
        ++m_nextFree;
    if (m_stop || m_nextFree >= qMin(m_head + m_reach, int(m_catalogs.size())))
        return -1;
    m_catalogs[size_t(m_nextFree)]->claimed = true;
    return m_nextFree++;
}

// While a reader still reads the catalog to report next, the calling thread reads catalogs further
// on instead of sleeping: a sleep and its wake-up cost as much as scanning a small catalog.
void MultiScan::readWhileWaiting(const Slot& head)
{
    if (!m_own)
        return;
    for (;;) {
        int index = -1;
        {
            const std::lock_guard lock(m_mutex);
            if (head.published && (!head.buffer || head.buffer->settled()))
                return;
            index = claimNext();
        }
        if (index < 0)
            return;
        scanAhead(*m_own, index);
    }
}

void MultiScan::wait(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready)
{
    ++m_waiting;
    m_changed.wait(lock, ready);
    --m_waiting;
}

void MultiScan::scanAhead(Reader& reader, int index)
{
    auto file = std::make_unique<CatalogFile>(m_paths.at(index));
    std::unique_ptr<PartitionBuffer> buffer;
    // A catalog that fails to open is reported by the calling thread; a large one it scans split.
    if (file->isOpen() && !SplitScan::worthSplitting(file->size(), m_options) &&
        (reader.largest < 0 || file->size() <= reader.largest)) {
        buffer = std::make_unique<PartitionBuffer>(
            m_stopScans, reader.capacity, reader.keepRecords,
            reader.filter ? std::make_unique<LentFilter>(*reader.filter) : nullptr);
    }
    PartitionBuffer* part = buffer.get();
    const CatalogExtent before = file->extent();
    const int fd = file->handle();
    bool waited = false;
    {
        const std::lock_guard lock(m_mutex);
        Slot& slot = *m_catalogs[size_t(index)];
        slot.file = std::move(file);
        slot.buffer = std::move(buffer);
        slot.published = true;
        waited = m_waiting > 0;
    }
    if (waited)
        m_changed.notify_all();
    if (!part)
        return;
    RecordScanner scanner(m_options, reader.slots, *part);
    ScanReport report = scanner.run(fd, 0, before);
    NoteChangeUnderScan(fd, before, &report);
    part->close(report, scanner.endedOnCtrlZ());
}

// Reports catalog index to the client: scanned here, or handed over by the reader that read it.
void MultiScan::reportOne(int index, CatalogListClient& client, bool* goOn)
{
    Slot& slot = *m_catalogs[size_t(index)];
    bool mine = false;
    {
        std::unique_lock lock(m_mutex);
        m_head = index;
        mine = !slot.claimed;
        slot.claimed = true;
        // A reader waiting for the head to move may go further ahead now.
        if (m_waiting > 0)
            m_changed.notify_all();
    }
    if (!mine) {
        readWhileWaiting(slot);
        std::unique_lock lock(m_mutex);
        if (!slot.published)
            wait(lock, [&] { return slot.published; });
    }
    if (mine)
        slot.file = std::make_unique<CatalogFile>(m_paths.at(index));
    const CatalogFile& file = *slot.file;
    if (!file.isOpen()) {
        client.unopened(index, file);
        slot.file.reset();
        return;
    }
    ScanSink& sink = client.begin(index, file);
    ScanReport report;
    if (slot.buffer)
        PartReporter(m_options, sink).report(*slot.buffer, &report);
    else if (m_large)
        report = m_large->scan(m_paths.at(index), file, m_options, m_slots, sink);
    else
        report = ScanCatalog(file.handle(), 0, file.extent(), m_options, m_slots, sink);
    *goOn = client.end(index, report);
    // A reader whose catalog was reported to its end is done with it; one stopped short may still read.
    if (!report.aborted) {
        const std::lock_guard lock(m_mutex);
        slot.buffer.reset();
        slot.file.reset();
    }
}
