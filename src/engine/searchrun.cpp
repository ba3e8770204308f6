/*
 * Runs one search over an ordered list of catalogs. run resolves each catalog through
 * CatalogSource and collects the ones ready to read in a Pending batch. readPending reads that
 * batch before a catalog that needs conversion, and before one that resolves to anything but Ready
 * is reported, so the reports keep list order. A Segment hands the batch to MultiScan, maps batch
 * positions back to run indexes and gives each catalog the client's sink under the run's abort
 * flag. report stamps each outcome with a time and counts the reports, and run uses that count for
 * its result.
 */
#include "searchrun.h"

#include "abortablesink.h"
#include "catalogfile.h"
#include "catalogkinds.h"
#include "catalogsource.h"
#include "conversioncache.h"
#include "multiscan.h"
#include "searchrunclient.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

// How often a conversion's progress is passed on: as often as a person can notice.
constexpr qint64 ProgressIntervalMs = 15;

// A large catalog goes through its index where one fits; says whether the last one did.
class IndexedLargeCatalogs final : public LargeCatalogScanner
{
public:
    explicit IndexedLargeCatalogs(IndexStore& indexes) : m_indexes(indexes) {}

    ScanReport scan(const FilePath& path, const CatalogFile& file, const ScanOptions& options,
                    const std::array<RegularExpression*, 3>& exprSlots, ScanSink& sink) override
    {
        const ScanReport report = m_indexes.scan(path, file, options, exprSlots, sink);
        // IndexStore says after each scan whether an index served it; Segment clears this flag in
        // begin and copies it into the outcome in end.
        throughIndex = m_indexes.lastScanIndexed();
        return report;
    }

    bool throughIndex = false;

private:
    IndexStore& m_indexes;
};

void buildIndexes(const IndexStore& indexes, const QList<FilePath>& paths, const ScanOptions& options,
                  SearchRunClient& client)
{
    for (const FilePath& path : paths) {
        {
            const CatalogFile file(path);
            if (!file.isOpen() || file.size() < indexes.settings().smallestCatalog ||
                indexes.hasIndex(path, file.handle(), options))
                continue;
        }
        QString writeError;
        // When a build fails with an empty message nothing is reported; when it succeeds, the
        // conversion cache is trimmed for the new index's path.
        if (indexes.buildWhenSettled(path, options, &writeError))
            ConversionCache::trim(indexes.indexPathFor(path, options));
        else if (!writeError.isEmpty())
            client.indexNotWritten(path, writeError);
    }
}

} // namespace

// The catalogs of a run that are read together, as MultiScan reports them: passed on to the run's
// client under their places in the whole run.
class SearchRun::Segment final : public CatalogListClient
{
public:
    Segment(SearchRun& run, const Pending& pending, SearchRunClient& client)
        : m_run(run), m_pending(pending), m_client(client), m_large(run.m_indexes)
    {
    }

    void read()
    {
        MultiScan scan(m_run.m_options, m_run.m_slots);
        scan.setLargeCatalogScanner(&m_large);
        scan.run(m_pending.scanPaths, *this);
    }

    void unopened(int index, const CatalogFile& file) override
    {
        CatalogOutcome outcome;
        outcome.kind = CatalogOutcome::Kind::Unopenable;
        outcome.file = &file;
        m_run.report(m_pending.indexes.at(index), outcome, m_client);
    }

    ScanSink& begin(int index, const CatalogFile& file) override
    {
        m_file = &file;
        m_large.throughIndex = false;
        // index is the position within this batch; m_pending.indexes turns it into the position in
        // the whole run.
        ScanSink& target = m_client.begin(m_pending.indexes.at(index), file, m_pending.sources.at(index));
        // The wrapper is made anew for each catalog and dropped in end, so each scan gets the
        // run's abort flag.
        m_sink.emplace(target, m_run.m_abort);
        return *m_sink;
    }

    bool end(int index, const ScanReport& report) override
    {
        CatalogOutcome outcome;
        outcome.kind = report.aborted ? CatalogOutcome::Kind::Aborted : CatalogOutcome::Kind::Searched;
        outcome.scan = report;
        outcome.throughIndex = m_large.throughIndex;
        outcome.file = m_file;
        m_run.report(m_pending.indexes.at(index), outcome, m_client);
        m_sink.reset();
        // This is false when the catalog was cut short or when an abort was asked for in the
        // meantime.
        return !report.aborted && !m_run.m_abort;
    }

    bool wantsRecords() const override { return m_client.wantsRecords(); }
    std::unique_ptr<MatchFilter> matchFilter() const override { return m_client.matchFilter(); }

private:
    SearchRun& m_run;
    const Pending& m_pending;
    SearchRunClient& m_client;
    IndexedLargeCatalogs m_large;
    std::optional<AbortableSink> m_sink;
    const CatalogFile* m_file = nullptr;
};

SearchRun::SearchRun(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                     const IndexSettings& indexing)
    : m_options(options), m_slots(exprSlots), m_indexes(indexing)
{
}

QList<SearchRun::Entry> SearchRun::inNameOrder(const QList<FilePath>& paths)
{
    // Each name is taken once, not at every comparison: a list may hold thousands.
    std::vector<std::pair<QByteArray, qsizetype>> keys;
    keys.reserve(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i)
        keys.emplace_back(paths[i].fileNameBytes(), i);
    // Names are compared as raw bytes, and stable_sort keeps equal names in list order: b, a, a at
    // 0, 1, 2 come out as 1, 2, 0.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Entry> ordered;
    ordered.reserve(paths.size());
    for (const auto& key : keys)
        ordered.append({paths[key.second].fileName(), paths[key.second]});
    return ordered;
}

bool SearchRun::run(const QList<Entry>& catalogs, SearchRunClient& client)
{
    m_reported = 0;
    m_cut = false;
    m_sinceMark.start();
    Pending pending;
    for (int i = 0; i < int(catalogs.size()) && !m_abort; ++i) {
        const Entry& entry = catalogs.at(i);
        const bool converted = CatalogKinds::isConverted(CatalogKinds::ofFile(entry.path.bytes()));
        // The catalogs before one that may take long to convert are read and reported first.
        if (converted && !readPending(pending, client))
            break;
        // A wait cut short by Abort reports this catalog as Aborted, which marks the run as cut.
        if (converted && !waitBeforeConversion(i, client)) {
            CatalogOutcome outcome;
            outcome.kind = CatalogOutcome::Kind::Aborted;
            report(i, outcome, client);
            break;
        }
        CatalogSource source = resolve(i, entry, client);
        // A ready catalog only joins the batch; a converted one joins it too, after the batch
        // before it was read.
        if (source.status() == CatalogSource::Status::Ready) {
            pending.indexes << i;
            pending.scanPaths << source.scanPath();
            pending.sources << std::move(source);
            continue;
        }
        // Any other status first flushes the batch and then reports this catalog on its own, so
        // the reports keep list order.
        if (!readPending(pending, client))
            break;
        CatalogOutcome outcome;
        outcome.kind = source.status() == CatalogSource::Status::Aborted ? CatalogOutcome::Kind::Aborted
                                                                         : CatalogOutcome::Kind::Refused;
        outcome.reason = source.reason();
        report(i, outcome, client);
    }
    if (!m_abort)
        readPending(pending, client);
    // An abort after the last catalog was done with cut nothing short.
    return m_cut || (m_abort && m_reported < int(catalogs.size()));
}

CatalogSource SearchRun::resolve(int index, const Entry& entry, SearchRunClient& client)
{
    QElapsedTimer sinceShown;
    int shown = -1;
    // The first call always passes, later ones at most once every 15 ms, and the client hears only
    // a changed percent: 3 of 4 done gives 75, and a zero or unknown total gives 0.
    const auto progress = [&](qint64 done, qint64 total) {
        if (!sinceShown.isValid() || sinceShown.elapsed() >= ProgressIntervalMs) {
            const int percent = total > 0 ? int(std::min<qint64>(100, done * 100 / total)) : 0;
            if (percent != shown)
                client.converting(index, percent);
            shown = percent;
            sinceShown.start();
        }
        // Once Abort is set this returns false, and the conversion is asked to stop.
        return !m_abort.load(std::memory_order_relaxed);
    };
    return CatalogSource::resolve(entry.path, progress);
}

bool SearchRun::waitBeforeConversion(int index, SearchRunClient& client)
{
    // A zero or negative delay skips the wait; otherwise the catalog shows 0 percent, and Abort is
    // polled every 5 ms.
    if (m_conversionDelay.count() <= 0)
        return true;
    client.converting(index, 0);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < m_conversionDelay.count()) {
        if (m_abort)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !m_abort;
}

bool SearchRun::readPending(Pending& pending, SearchRunClient& client)
{
    if (!pending.indexes.isEmpty() && !m_abort) {
        if (m_buildIndexes)
            buildIndexes(m_indexes, pending.scanPaths, m_options, client);
        Segment(*this, pending, client).read();
    }
    // The batch is emptied even when an abort left it unread, so it is never read later.
    pending = {};
    return !m_abort;
}

void SearchRun::report(int index, CatalogOutcome& outcome, SearchRunClient& client)
{
    // The time runs from the end of the previous report, so this catalog's conversion and scan
    // count, but the client's handling of the earlier report does not.
    outcome.time = std::chrono::nanoseconds(m_sinceMark.nsecsElapsed());
    // Any aborted catalog marks the run as cut, whatever the count of reports.
    if (outcome.kind == CatalogOutcome::Kind::Aborted)
        m_cut = true;
    client.finished(index, outcome);
    ++m_reported;
    // The next catalog's time starts once this one's report (rows filled, messages queued) is done.
    m_sinceMark.start();
}
