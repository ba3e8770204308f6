#include "multiscan.h"

#include "catalogfile.h"
#include "partitionbuffer.h"
#include "partreporter.h"
#include "recordscanner.h"
#include "regularexpression.h"
#include "scansink.h"
#include "splitscan.h"

#include <system_error>
#include <thread>

namespace {

// How far ahead of the catalog being reported the readers may go, in catalogs a thread...
constexpr int AheadPerThread = 4;
// ...and what all catalogs read ahead may hold of matches not yet reported, together.
constexpr qsizetype HeldBytes = 32 << 20;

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
struct MultiScan::Reader
{
    std::array<std::unique_ptr<RegularExpression>, 3> copies;
    std::unique_ptr<MatchFilter> filter;
    bool keepRecords = true;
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
        }
        reader->filter = client.matchFilter();
        reader->keepRecords = client.wantsRecords();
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
    m_catalogs.clear();
}

void MultiScan::read(Reader& reader)
{
    for (int index = claimAhead(); index >= 0; index = claimAhead())
        scanAhead(reader, index);
}

// The next unclaimed catalog within reach of the one being reported, claimed; -1 when none is left.
int MultiScan::claimAhead()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (m_nextFree < int(m_catalogs.size()) && m_catalogs[size_t(m_nextFree)]->claimed)
            ++m_nextFree;
        if (m_stop || m_nextFree >= int(m_catalogs.size()))
            return -1;
        if (m_nextFree < m_head + m_reach) {
            m_catalogs[size_t(m_nextFree)]->claimed = true;
            return m_nextFree++;
        }
        m_changed.wait(lock);
    }
}

void MultiScan::scanAhead(Reader& reader, int index)
{
    auto file = std::make_unique<CatalogFile>(m_paths[index]);
    std::unique_ptr<PartitionBuffer> buffer;
    // A catalog that fails to open is reported by the calling thread; a large one it scans split.
    if (file->isOpen() && !SplitScan::worthSplitting(file->size(), m_options)) {
        buffer = std::make_unique<PartitionBuffer>(
            m_stopScans, m_capacity, reader.keepRecords,
            reader.filter ? std::make_unique<LentFilter>(*reader.filter) : nullptr);
    }
    PartitionBuffer* part = buffer.get();
    const int fd = file->handle();
    {
        const std::lock_guard lock(m_mutex);
        Slot& slot = *m_catalogs[size_t(index)];
        slot.file = std::move(file);
        slot.buffer = std::move(buffer);
        slot.published = true;
    }
    m_changed.notify_all();
    if (!part)
        return;
    RecordScanner scanner(m_options, {reader.copies[0].get(), reader.copies[1].get(), reader.copies[2].get()},
                          *part);
    const ScanReport report = scanner.run(fd);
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
        m_changed.wait(lock, [&] { return mine || slot.published; });
    }
    m_changed.notify_all(); // the readers may go further ahead now
    if (mine)
        slot.file = std::make_unique<CatalogFile>(m_paths[index]);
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
    else
        report = ScanCatalog(file.handle(), m_options, m_slots, sink);
    *goOn = client.end(index, report);
    // A reader whose catalog was reported to its end is done with it; one stopped short may still read.
    if (!report.aborted) {
        const std::lock_guard lock(m_mutex);
        slot.buffer.reset();
        slot.file.reset();
    }
}
