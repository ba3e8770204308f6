/*
 * Checks that every way of reading a catalog gives the same scan result, for a single catalog and
 * for lists of them. ScanHarness writes the content to a temporary file and scans it once with the
 * plainest options as the reference. It then scans it again for each combination of search way,
 * read size, thread count and mapping. TraceSink turns every sink call into a text event so two
 * traces compare as lists. ListHarness writes its catalogs into a folder and records faults to
 * inject by inode in a global table, which listPread and listRead consult once they are installed
 * as the scan's read functions. That table is filled by the ListHarness constructor and emptied by
 * its destructor.
 */
#include "scanharness.h"

#include "bytescan.h"
#include "catalogfile.h"
#include "expressionbuilder.h"
#include "multiscan.h"
#include "regularexpression.h"
#include "scansink.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sink that records each match as "m <number> <record>" and each refresh as "r <count>". It asks
// the scan to stop at the refresh whose one-based position equals abortAtRefresh.
class TraceSink final : public ScanSink
{
public:
    TraceSink(ScanTrace& trace, int abortAtRefresh) : m_trace(trace), m_abortAt(abortAtRefresh) {}

    void match(QByteArrayView record, qint64 recordNumber) override
    {
        m_trace.events.append("m " + QByteArray::number(recordNumber) + ' ' + record.toByteArray());
    }
    bool refresh(qint64 recordCount, qint64) override
    {
        m_trace.events.append("r " + QByteArray::number(recordCount));
        // The counter starts at 1 on the first refresh, so 0 never matches. With 2, the first
        // refresh returns true (1 != 2) and the second returns false.
        return ++m_refreshes != m_abortAt;
    }

private:
    ScanTrace& m_trace;
    int m_abortAt;
    // Counts every refresh over the sink's whole life, so a sink shared across catalogs counts the
    // refreshes of the whole run.
    int m_refreshes = 0;
};

// Compares every listed field except bytesRead, which scanEveryWay checks on its own and only
// under conditions.
bool sameReport(const ScanReport& a, const ScanReport& b)
{
    return a.recordCount == b.recordCount && a.aborted == b.aborted && a.overLongLine == b.overLongLine &&
           a.untestableCount == b.untestableCount && a.firstUntestableRecord == b.firstUntestableRecord &&
           a.readError == b.readError && a.catalogChanged == b.catalogChanged;
}

// Gives the report as text for warnings, and as the tail of the list scan's "e" events, so a
// report difference in a list scan shows up as an event difference.
QByteArray describe(const ScanReport& r)
{
    return QByteArray("records ") + QByteArray::number(r.recordCount) + " aborted " +
           QByteArray::number(r.aborted) + " overLong " + QByteArray::number(r.overLongLine) +
           " untestable " + QByteArray::number(r.untestableCount) + " first " +
           QByteArray::number(r.firstUntestableRecord) + " read error " + QByteArray::number(r.readError) +
           " changed " + QByteArray::number(r.catalogChanged);
}

} // namespace

// For "m 12 a b", indexOf(' ', 2) finds the space after the number (index 4), so the record "a b"
// keeps its own spaces.
QList<QByteArray> ScanTrace::matchedRecords() const
{
    QList<QByteArray> records;
    for (const QByteArray& event : events) {
        if (event.startsWith("m "))
            records.append(event.mid(event.indexOf(' ', 2) + 1));
    }
    return records;
}

QList<qint64> ScanTrace::matchedNumbers() const
{
    QList<qint64> numbers;
    for (const QByteArray& event : events) {
        if (event.startsWith("m "))
            numbers.append(event.mid(2, event.indexOf(' ', 2) - 2).toLongLong());
    }
    return numbers;
}

ScanHarness::ScanHarness(const QByteArray& content) : m_content(content) {}

// Lets a test drive any scan entry point through a tracing sink and get the report back alongside
// the events.
ScanTrace ScanHarness::trace(const std::function<ScanReport(ScanSink&)>& scan, int abortAtRefresh)
{
    ScanTrace trace;
    TraceSink sink(trace, abortAtRefresh);
    trace.report = scan(sink);
    return trace;
}

void ScanHarness::expectSame(const ScanTrace& got, const ScanTrace& expected, const QByteArray& where)
{
    if (got.events != expected.events) {
        // Finds the first differing event so the warning prints both traces only from there, each
        // cut to 2000 characters.
        qsizetype first = 0;
        while (first < got.events.size() && first < expected.events.size() &&
               got.events[first] == expected.events[first])
            ++first;
        qWarning("%s: events differ from call %lld on\n got: %s\nwant: %s", where.constData(),
                 qlonglong(first), got.events.mid(first).join(" | ").left(2000).constData(),
                 expected.events.mid(first).join(" | ").left(2000).constData());
        QTest::qFail("the sink calls differ", __FILE__, __LINE__);
    }
    // The report is compared even when the events already differed, so one call may record two
    // failures.
    if (!sameReport(got.report, expected.report)) {
        qWarning("%s: %s, want %s", where.constData(), describe(got.report).constData(),
                 describe(expected.report).constData());
        QTest::qFail("the reports differ", __FILE__, __LINE__);
    }
}

// Scans through a raw descriptor because ScanCatalog takes one. If the open fails, the failure is
// recorded and an empty trace is returned.
ScanTrace ScanHarness::scanFile(const QString& path, const ScanOptions& options,
                                const std::array<RegularExpression*, 3>& exprSlots, int abortAtRefresh)
{
    ScanTrace trace;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) {
        QTest::qFail("cannot open the scan fixture", __FILE__, __LINE__);
        return trace;
    }
    TraceSink sink(trace, abortAtRefresh);
    trace.report = ScanCatalog(fd, options, exprSlots, sink);
    ::close(fd);
    return trace;
}

ScanTrace ScanHarness::scanEveryWay(const ScanOptions& options,
                                    const std::array<RegularExpression*, 3>& exprSlots,
                                    int abortAtRefresh) const
{
    QTemporaryFile file;
    // The file stays open for the whole run, and every scan opens it again by name.
    if (!file.open() || file.write(m_content) != m_content.size() || !file.flush()) {
        QTest::qFail("cannot write the scan fixture", __FILE__, __LINE__);
        return {};
    }
    // With a hook set, the file is cut back and rewritten before every scan so that one scan's
    // changes do not reach the next, and then the hook is called. Without a hook the file is
    // written only once.
    const auto prepare = [&] {
        if (!m_beforeEachScan)
            return;
        if (!file.resize(0) || !file.seek(0) || file.write(m_content) != m_content.size() || !file.flush())
            QTest::qFail("cannot write the scan fixture again", __FILE__, __LINE__);
        m_beforeEachScan(file.fileName());
    };
    // The plainest way is the reference: record by record, normal reads.
    ScanOptions reference = options;
    reference.blockSearch = false;
    reference.threads = 1;
    // -1 keeps the reference from mapping the file, so it always reads.
    reference.mapMinBytes = -1;
    prepare();
    const ScanTrace expected = scanFile(file.fileName(), reference, exprSlots, abortAtRefresh);
    // Record by record; the block search; the prefilter's byte passes in every build this processor
    // runs (the best one, AVX2 when a better one exists, and the portable one).
    enum class Way
    {
        Record,
        Block,
        Prefilter,
        Avx2Prefilter,
        PortablePrefilter,
        Split,      // the file cut into three parts scanned on threads of their own
        Mapped,     // read in place through a memory map, however small
        MappedSplit // the same in three parts
    };
    for (const Way kind : {Way::Record, Way::Block, Way::Prefilter, Way::Avx2Prefilter,
                           Way::PortablePrefilter, Way::Split, Way::Mapped, Way::MappedSplit}) {
        // The extra AVX2 pass only runs where the best level is AVX-512; otherwise the plain
        // prefilter pass already uses the best level there is.
        if (kind == Way::Avx2Prefilter && ByteScan::CurrentLevel() != ByteScan::Level::Avx512)
            continue;
        for (const qsizetype readSize : {qsizetype(1), qsizetype(7), qsizetype(4093), qsizetype(1) << 20}) {
            // Byte-sized reads of a large fixture would only make the test slow.
            if (readSize < 64 && m_content.size() > 256 * 1024)
                continue;
            ScanOptions way = options;
            way.blockSearch = kind != Way::Record;
            // This relies on the order of the enumerators: Split, Mapped and MappedSplit come
            // after Prefilter, so they also run with the prefilter.
            way.prefilter = kind >= Way::Prefilter;
            way.readSize = readSize;
            way.threads = kind == Way::Split || kind == Way::MappedSplit ? 3 : 1;
            // A minimum of 1 byte lets even a tiny fixture be cut into parts when three threads
            // are asked for.
            way.splitMinBytes = 1;
            // Every other way reads (a map would need a catalog of a mebibyte or more).
            way.mapMinBytes = kind >= Way::Mapped ? 1 : -1;
            // Avx512 is the highest level and is used here as "no limit". Only the two prefilter
            // variants lower it.
            ByteScan::LimitLevel(kind == Way::PortablePrefilter ? ByteScan::Level::Portable
                                 : kind == Way::Avx2Prefilter   ? ByteScan::Level::Avx2
                                                                : ByteScan::Level::Avx512);
            prepare();
            const ScanTrace got = scanFile(file.fileName(), way, exprSlots, abortAtRefresh);
            // The level is set back to its highest right after the scan, so later scans and tests
            // run with no limit.
            ByteScan::LimitLevel(ByteScan::Level::Avx512);
            // Listed in enumerator order, because they are indexed by int(kind).
            static constexpr const char* Names[] = {
                "record", "block",  "prefilter",   "AVX2 prefilter", "portable prefilter",
                "split",  "mapped", "mapped split"};
            const QByteArray where =
                QByteArray(Names[int(kind)]) + " search, reads of " + QByteArray::number(readSize);
            if (got.events != expected.events) {
                qWarning("%s: events differ\n got: %s\nwant: %s", where.constData(),
                         got.events.join(" | ").left(2000).constData(),
                         expected.events.join(" | ").left(2000).constData());
                QTest::qFail("scan ways disagree on the sink calls", __FILE__, __LINE__);
            }
            if (!sameReport(got.report, expected.report)) {
                qWarning("%s: %s, want %s", where.constData(), describe(got.report).constData(),
                         describe(expected.report).constData());
                QTest::qFail("scan ways disagree on the report", __FILE__, __LINE__);
            }
            // Bytes read are compared only when the reference was not aborted and the content
            // holds no Ctrl-Z. In those two cases the ways may stop reading at different points.
            if (got.report.bytesRead != expected.report.bytesRead && !expected.report.aborted &&
                !m_content.contains('\x1a'))
                QTest::qFail("scan ways disagree on the bytes read", __FILE__, __LINE__);
        }
    }
    // Returns the reference trace, so the caller can check its content once the ways have been
    // shown to agree.
    return expected;
}

// Owns three expressions that ExpressionBuilder fills, and deletes them in the destructor. Copying
// is deleted so they cannot be deleted twice.
KeywordSlots::KeywordSlots(const std::array<QString, 3>& keywords, const std::array<bool, 3>& matchCase,
                           const std::array<bool, 2>& orJoin, const QByteArray& synonymsOfFirst)
    : m_slots{new RegularExpression, new RegularExpression, new RegularExpression}
{
    const auto expand = [&](int box, QByteArray& expression) {
        // Only the first box's expression gets the synonyms, appended as "|" alternatives. For
        // example, "tea" with synonyms "chai" becomes "tea|chai".
        if (box == 0 && !synonymsOfFirst.isEmpty())
            expression += '|' + synonymsOfFirst;
    };
    m_ok = ExpressionBuilder::build(keywords, matchCase, orJoin, m_slots, expand).ok;
}

KeywordSlots::~KeywordSlots()
{
    for (RegularExpression* slot : m_slots)
        delete slot;
}

namespace {

// What the reads do to the files of a list that ask for it (known by inode, so every thread's reads
// of that file do alike): fail from a byte on, or write to the file as they pass a byte.
struct ReadTrouble
{
    // -1 in either field means that kind of trouble is off.
    qint64 failAt = -1;
    qint64 touchAt = -1;
};
// Guards both g_failingFrom and g_touches, since reads on the scan's worker threads use them.
std::mutex g_failingMutex;
// Keyed by inode, so every descriptor of a file, on any thread, sees the same trouble.
QHash<quint64, ReadTrouble> g_failingFrom; // inode -> trouble
qint64 g_touches = 0;                      // under g_failingMutex: each touch sets a time of its own

// If fstat fails or the inode has no entry, this returns the default: no trouble.
ReadTrouble troubleOf(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return {};
    const std::lock_guard lock(g_failingMutex);
    return g_failingFrom.value(quint64(status.st_ino));
}

// Moves the file's modification time on, as a write to it would.
void touch(int fd)
{
    timespec times[2];
    {
        const std::lock_guard lock(g_failingMutex);
        // Sets the access and modification times to 1'000'000'000 seconds plus a counter that
        // rises with each touch. Every touch therefore gives a new time, even two touches within
        // the same clock tick.
        times[0] = times[1] = timespec{1'000'000'000 + ++g_touches, 0};
    }
    ::futimens(fd, times);
}

// While set, every read on a thread other than the one that runs the list scan is held up, as a
// reader whose core the system gave to something else: the calling thread overtakes the readers.
std::atomic<bool> g_holdUpReaders{false};
// Set in scanWith before each run. Only this thread's reads are exempt from the hold-up.
std::thread::id g_scanningThread;

ssize_t listPread(int fd, void* buffer, size_t size, off_t at)
{
    if (g_holdUpReaders && std::this_thread::get_id() != g_scanningThread)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const ReadTrouble trouble = troubleOf(fd);
    // Any read starting at or past failAt fails with EIO.
    if (trouble.failAt >= 0 && at >= trouble.failAt) {
        errno = EIO;
        return -1;
    }
    // A read that would cross failAt is shortened so the bytes before it still arrive. For
    // example, with failAt 100, a read at 90 of 4093 bytes returns 10, and the next read, at 100,
    // fails.
    if (trouble.failAt >= 0)
        size = std::min(size, size_t(trouble.failAt - at));
    const ssize_t got = ::pread(fd, buffer, size, at);
    // Touches only when byte touchAt is among the bytes just read. A failed read (got -1) makes at
    // + got less than at, so it never touches.
    if (trouble.touchAt >= at && trouble.touchAt < at + got)
        touch(fd);
    return got;
}

// Stands in for read() by reading at the current offset through listPread and then advancing the
// offset by what was read. Sequential reads therefore get the same faults as positioned ones.
ssize_t listRead(int fd, void* buffer, size_t size)
{
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const ssize_t got = listPread(fd, buffer, size, at);
    if (got > 0)
        ::lseek(fd, got, SEEK_CUR);
    return got;
}

// Records what the list scan tells its client, in the order it tells it.
class TraceClient final : public CatalogListClient
{
public:
    // One TraceSink serves every catalog, so abortAtRefresh counts the refreshes of the whole list
    // run.
    TraceClient(ScanTrace& trace, int abortAtRefresh, int stopAfter)
        : m_trace(trace), m_sink(trace, abortAtRefresh), m_stopAfter(stopAfter)
    {
    }

    void unopened(int index, const CatalogFile&) override
    {
        m_trace.events.append("x " + QByteArray::number(index));
    }
    ScanSink& begin(int index, const CatalogFile& file) override
    {
        m_trace.events.append("b " + QByteArray::number(index) + " size " + QByteArray::number(file.size()));
        return m_sink;
    }
    bool end(int index, const ScanReport& report) override
    {
        m_trace.events.append("e " + QByteArray::number(index) + ' ' + describe(report));
        // Record counts add up over the catalogs. aborted takes the value from the last catalog
        // that ended.
        m_trace.report.recordCount += report.recordCount;
        m_trace.report.aborted = report.aborted;
        // Returning false ends the run, either after a catalog that was aborted or after the
        // catalog numbered stopAfter.
        return !report.aborted && index != m_stopAfter;
    }

private:
    ScanTrace& m_trace;
    TraceSink m_sink;
    int m_stopAfter;
};

} // namespace

ListHarness::ListHarness(QList<ListEntry> entries) : m_entries(std::move(entries))
{
    QTemporaryDir folder;
    // The folder must outlive the local QTemporaryDir; the destructor removes it.
    folder.setAutoRemove(false);
    m_folder = folder.path();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // Names are padded to three digits, so entry 7 is written to "catalog007.txt".
        const QString path = m_folder + QStringLiteral("/catalog%1.txt").arg(i, 3, 10, QLatin1Char('0'));
        m_paths << path;
        if (m_entries[i].unopenable) {
            // A folder at the catalog's path makes it impossible to open as a file.
            QDir().mkdir(path);
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(m_entries[i].content) != m_entries[i].content.size()) {
            QTest::qFail("cannot write a catalog of the list", __FILE__, __LINE__);
            // On a write failure the constructor stops, so later entries get no file and no path.
            return;
        }
        file.close();
        struct stat status;
        const ListEntry& entry = m_entries[i];
        // Trouble is registered only after the file is written and closed, so stat finds the inode
        // the scan will read.
        if ((entry.failAt >= 0 || entry.touchAt >= 0) &&
            ::stat(QFile::encodeName(path).constData(), &status) == 0) {
            const std::lock_guard lock(g_failingMutex);
            g_failingFrom.insert(quint64(status.st_ino), ReadTrouble{entry.failAt, entry.touchAt});
        }
    }
}

ListHarness::~ListHarness()
{
    {
        const std::lock_guard lock(g_failingMutex);
        // Clears the whole table, not just this harness's entries.
        g_failingFrom.clear();
    }
    QDir(m_folder).removeRecursively();
}

ScanTrace ListHarness::scan(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                            int abortAtRefresh, int stopAfter) const
{
    // The default path always routes reads through the fault-injecting seams.
    return scanWith(options, exprSlots, abortAtRefresh, stopAfter, true);
}

ScanTrace ListHarness::scanWith(const ScanOptions& options,
                                const std::array<RegularExpression*, 3>& exprSlots, int abortAtRefresh,
                                int stopAfter, bool readSeams) const
{
    ScanTrace trace;
    TraceClient client(trace, abortAtRefresh, stopAfter);
    ScanOptions way = options;
    if (readSeams) {
        way.readFunction = listRead;
        way.positionedReadFunction = listPread;
    }
    // Recorded before the run starts, so the hold-up can tell the calling thread from the readers.
    g_scanningThread = std::this_thread::get_id();
    MultiScan(way, exprSlots).run(m_paths, client);
    return trace;
}

ScanTrace ListHarness::scanEveryWay(const ScanOptions& options,
                                    const std::array<RegularExpression*, 3>& exprSlots, int abortAtRefresh,
                                    int stopAfter) const
{
    ScanOptions reference = options;
    reference.blockSearch = false;
    reference.threads = 1;
    // The reference runs on one thread, record by record, through the read seams.
    const ScanTrace expected = scan(reference, exprSlots, abortAtRefresh, stopAfter);
    // Tries 4 thread counts × 3 read sizes × 2 split minimums, which is 24 ways, each compared
    // with the reference.
    for (const int threads : {1, 2, 3, 4}) {
        for (const qsizetype readSize : {qsizetype(7), qsizetype(4093), qsizetype(1) << 18}) {
            // Every catalog of 200 bytes or more split into parts of at least 100, or none split.
            for (const qint64 splitMin : {qint64(0), qint64(100)}) {
                ScanOptions way = options;
                way.threads = threads;
                way.readSize = readSize;
                way.splitMinBytes = splitMin;
                const ScanTrace got = scan(way, exprSlots, abortAtRefresh, stopAfter);
                if (got.events != expected.events) {
                    qWarning("%d threads, reads of %lld, parts of %lld: events differ\n got: %s\nwant: %s",
                             threads, static_cast<long long>(readSize), static_cast<long long>(splitMin),
                             got.events.join(" | ").left(3000).constData(),
                             expected.events.join(" | ").left(3000).constData());
                    QTest::qFail("list scan ways disagree on the client calls", __FILE__, __LINE__);
                    // Stops at the first disagreement to keep the output short.
                    return expected;
                }
            }
        }
    }
    // Every catalog read through a map (the read seams would make it read), on one thread and on three,
    // split or not: only where no catalog's reads are to go wrong.
    const bool troubled = std::any_of(m_entries.begin(), m_entries.end(), [](const ListEntry& entry) {
        return entry.failAt >= 0 || entry.touchAt >= 0;
    });
    const std::vector<int> mappedThreads = troubled ? std::vector<int>{} : std::vector<int>{1, 3};
    for (const int threads : mappedThreads) {
        for (const qint64 splitMin : {qint64(0), qint64(100)}) {
            ScanOptions way = options;
            way.threads = threads;
            way.splitMinBytes = splitMin;
            way.mapMinBytes = 1;
            const ScanTrace got = scanWith(way, exprSlots, abortAtRefresh, stopAfter, false);
            if (got.events != expected.events) {
                qWarning("mapped, %d threads, parts of %lld: events differ\n got: %s\nwant: %s", threads,
                         static_cast<long long>(splitMin), got.events.join(" | ").left(3000).constData(),
                         expected.events.join(" | ").left(3000).constData());
                QTest::qFail("list scan ways disagree on the client calls", __FILE__, __LINE__);
                return expected;
            }
        }
    }
    // The readers held up: the calling thread passes them.
    for (const int threads : {2, 3}) {
        ScanOptions way = options;
        way.threads = threads;
        // The flag is global and read by listPread, so it is set only around this single scan.
        g_holdUpReaders = true;
        const ScanTrace got = scan(way, exprSlots, abortAtRefresh, stopAfter);
        g_holdUpReaders = false;
        if (got.events != expected.events) {
            qWarning("%d threads, readers held up: events differ\n got: %s\nwant: %s", threads,
                     got.events.join(" | ").left(3000).constData(),
                     expected.events.join(" | ").left(3000).constData());
            // Unlike the loops above, there is no early return here, so both thread counts are
            // tried.
            QTest::qFail("list scan ways disagree on the client calls", __FILE__, __LINE__);
        }
    }
    return expected;
}
