#include "catalogfile.h"
#include "catalogscan.h"
#include "multiscan.h"
#include "readbuffer.h"
#include "scanharness.h"
#include "scansink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype PieceSize = 64 * 1024;

// Numbered lines, every one holding the keyword, of varied lengths so records straddle pages and pieces.
QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += "record " + QByteArray::number(i) + " kettle " + QByteArray(i % 53, 'x') + '\n';
    return text;
}

// Where each line ends (the offset after its LF), by its number from 1.
QList<qint64> lineEnds(const QByteArray& text)
{
    QList<qint64> ends{0};
    for (qsizetype at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1))
        ends << at + 1;
    return ends;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// What the reads of a scan through the read seam landed in.
std::mutex g_addressMutex;
std::set<std::uintptr_t> g_addresses;

ssize_t recordingRead(int fd, void* buffer, size_t size)
{
    {
        const std::lock_guard lock(g_addressMutex);
        g_addresses.insert(reinterpret_cast<std::uintptr_t>(buffer));
    }
    return ::read(fd, buffer, size);
}

ssize_t recordingPread(int fd, void* buffer, size_t size, off_t at)
{
    {
        const std::lock_guard lock(g_addressMutex);
        g_addresses.insert(reinterpret_cast<std::uintptr_t>(buffer));
    }
    return ::pread(fd, buffer, size, at);
}

// The change the next mapped scan meets: once its scan reaches a piece at or past triggerAt, the file
// is cut to cutTo bytes, or has grown bytes added.
struct MappedChange
{
    QByteArray path;
    qint64 triggerAt = 0;
    qint64 cutTo = -1;
    QByteArray grown;
    std::atomic<bool> done{false};
    std::atomic<int> pieces{0};
};
MappedChange g_change;

void changeBeforePiece(int, qint64 position)
{
    ++g_change.pieces;
    if (position < g_change.triggerAt || g_change.done.exchange(true))
        return;
    const int fd = ::open(g_change.path.constData(), O_WRONLY | O_APPEND);
    if (fd < 0)
        return;
    if (g_change.cutTo >= 0 && ::ftruncate(fd, g_change.cutTo) != 0)
        qWarning("cannot cut the catalog");
    if (!g_change.grown.isEmpty() &&
        ::write(fd, g_change.grown.constData(), size_t(g_change.grown.size())) < 0)
        qWarning("cannot add to the catalog");
    // A time of its own, whatever the clock's steps: the change must show in the file's time.
    const timespec times[2] = {{1'500'000'000, 0}, {1'500'000'000, 0}};
    ::futimens(fd, times);
    ::close(fd);
}

class NullSink final : public ScanSink
{
public:
    void match(QByteArrayView, qint64) override {}
    bool refresh(qint64, qint64) override { return true; }
};

class CountingClient final : public CatalogListClient
{
public:
    void unopened(int, const CatalogFile&) override { ++failed; }
    ScanSink& begin(int, const CatalogFile&) override { return sink; }
    bool end(int, const ScanReport& report) override
    {
        records += report.recordCount;
        return true;
    }

    NullSink sink;
    qint64 records = 0;
    int failed = 0;
};

} // namespace

class TestMappedScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readBufferIsAlignedAndKept();
    void readsLandInAlignedBuffers_data();
    void readsLandInAlignedBuffers();
    void shrunkUnderMappedScan_data();
    void shrunkUnderMappedScan();
    void grownUnderMappedScan_data();
    void grownUnderMappedScan();

private:
    QTemporaryDir m_folder;
};

void TestMappedScan::readBufferIsAlignedAndKept()
{
    ReadBuffer first = ReadBuffer::borrow(256 * 1024);
    QVERIFY(first);
    QCOMPARE(reinterpret_cast<std::uintptr_t>(first.data()) % ReadBuffer::Alignment, 0u);
    const char* const kept = first.data();
    ReadBuffer::giveBack(std::move(first));
    // The next scan on this thread gets the same buffer, for a smaller size too.
    ReadBuffer again = ReadBuffer::borrow(1000);
    QCOMPARE(again.data(), kept);
    ReadBuffer::giveBack(std::move(again));
    // A larger one is new, and aligned all the same.
    ReadBuffer larger = ReadBuffer::borrow(1024 * 1024 + 3);
    QVERIFY(larger.size() >= 1024 * 1024 + 3);
    QCOMPARE(reinterpret_cast<std::uintptr_t>(larger.data()) % ReadBuffer::Alignment, 0u);
    ReadBuffer::giveBack(std::move(larger));
}

void TestMappedScan::readsLandInAlignedBuffers_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<qint64>("splitMin");
    // Catalogs of 34 KB to 60 KB: parts of 10 KB make every one of them a split scan.
    QTest::newRow("one thread") << 1 << qint64(0);
    QTest::newRow("read ahead on three threads") << 3 << qint64(0);
    QTest::newRow("split on three threads") << 3 << qint64(10'000);
}

// Every read of a list lands at the start of a page, in one buffer a thread keeps from catalog to
// catalog: no more buffers than threads, however many catalogs.
void TestMappedScan::readsLandInAlignedBuffers()
{
    QFETCH(int, threads);
    QFETCH(qint64, splitMin);
    QList<FilePath> paths;
    for (int i = 0; i < 30; ++i) {
        const QString path = m_folder.filePath(QStringLiteral("list%1.txt").arg(i));
        QVERIFY(writeFile(path, numberedLines(1000 + 30 * i)));
        paths << FilePath(path);
    }
    KeywordSlots keywords({QStringLiteral("kettle")});
    QVERIFY(keywords.ok());
    ScanOptions options;
    options.threads = threads;
    options.splitMinBytes = splitMin;
    options.readFunction = recordingRead;
    options.positionedReadFunction = recordingPread;
    g_addresses.clear();
    CountingClient client;
    MultiScan(options, keywords.slots()).run(paths, client);
    QCOMPARE(client.failed, 0);
    QCOMPARE(client.records, qint64(30 * 1000 + 30 * 29 / 2 * 30));
    QVERIFY(!g_addresses.empty());
    for (const std::uintptr_t address : g_addresses)
        QCOMPARE(address % ReadBuffer::Alignment, 0u);
    // A split scan starts threads of its own for its parts: each part's thread has its buffer.
    const size_t most = splitMin > 0 ? size_t(threads) * paths.size() : size_t(threads);
    QVERIFY2(g_addresses.size() <= most, QByteArray::number(qulonglong(g_addresses.size())).constData());
}

void TestMappedScan::shrunkUnderMappedScan_data()
{
    QTest::addColumn<qint64>("cutTo");
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("blockSearch");
    // The scan meets the cut at its piece at 256 KiB.
    const qint64 at = 256 * 1024;
    QTest::newRow("cut at the piece's start") << at << 1 << true;
    QTest::newRow("cut at a page within the piece") << at + 8192 << 1 << true;
    QTest::newRow("cut within a page and a record") << at + 10'001 << 1 << true;
    QTest::newRow("cut within a page, record by record") << at + 10'001 << 1 << false;
    QTest::newRow("cut behind the scan") << qint64(4097) << 1 << true;
    QTest::newRow("emptied") << qint64(0) << 1 << true;
    QTest::newRow("cut within a page, in two parts") << at + 10'001 << 2 << true;
    QTest::newRow("cut within the last part") << qint64(1'400'003) << 2 << true;
}

// A catalog cut short under its map: no crash, no record that is not the file's, every record before
// the cut read, and the catalog named as changed.
void TestMappedScan::shrunkUnderMappedScan()
{
    QFETCH(qint64, cutTo);
    QFETCH(int, threads);
    QFETCH(bool, blockSearch);
    const QByteArray content = numberedLines(40'000);
    const QList<qint64> ends = lineEnds(content);
    const QList<QByteArray> originals = content.split('\n');
    const QString path = m_folder.filePath(QStringLiteral("shrunk.txt"));
    QVERIFY(writeFile(path, content));
    g_change.path = QFile::encodeName(path);
    g_change.triggerAt = 256 * 1024;
    g_change.cutTo = cutTo;
    g_change.grown.clear();
    g_change.done = false;
    g_change.pieces = 0;
    KeywordSlots keywords({QStringLiteral("kettle")});
    QVERIFY(keywords.ok());
    ScanOptions options;
    options.readSize = PieceSize;
    options.threads = threads;
    options.splitMinBytes = 1 << 19;
    options.blockSearch = blockSearch;
    options.mapMinBytes = 1;
    options.beforeMappedPiece = changeBeforePiece;
    const ScanTrace trace = ScanHarness::scanFile(path, options, keywords.slots());
    QVERIFY(g_change.done);
    QVERIFY(trace.report.catalogChanged);
    QCOMPARE(trace.report.readError, 0);
    const QList<qint64> numbers = trace.matchedNumbers();
    const QList<QByteArray> records = trace.matchedRecords();
    // Every record is the file's own line of that number, whole, in order.
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        QVERIFY(numbers[i] >= 1 && numbers[i] < ends.size());
        QCOMPARE(records[i], originals[numbers[i] - 1]);
        QVERIFY(i == 0 || numbers[i] > numbers[i - 1]);
        // Past both the cut and the piece that met it, nothing was the file's any more.
        QVERIFY(ends[numbers[i]] <= qMax(cutTo, g_change.triggerAt));
    }
    // Nothing before the cut is lost.
    qint64 whole = 0;
    while (whole + 1 < ends.size() && ends[whole + 1] <= qMin(cutTo, g_change.triggerAt))
        ++whole;
    QVERIFY2(numbers.size() >= whole, QByteArray::number(numbers.size()).constData());
}

void TestMappedScan::grownUnderMappedScan_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("two parts") << 2;
}

// A catalog added to under its map is read as it was when the scan began, and named as changed.
void TestMappedScan::grownUnderMappedScan()
{
    QFETCH(int, threads);
    const QByteArray content = numberedLines(40'000);
    const QString path = m_folder.filePath(QStringLiteral("grown.txt"));
    QVERIFY(writeFile(path, content));
    KeywordSlots keywords({QStringLiteral("kettle")});
    QVERIFY(keywords.ok());
    ScanOptions options;
    options.readSize = PieceSize;
    options.threads = threads;
    options.splitMinBytes = 1 << 19;
    options.mapMinBytes = -1;
    const ScanTrace expected = ScanHarness::scanFile(path, options, keywords.slots());
    g_change.path = QFile::encodeName(path);
    g_change.triggerAt = 256 * 1024;
    g_change.cutTo = -1;
    g_change.grown = "record 0 kettle added\nand the start of an unfinished kettle";
    g_change.done = false;
    options.mapMinBytes = 1;
    options.beforeMappedPiece = changeBeforePiece;
    const ScanTrace got = ScanHarness::scanFile(path, options, keywords.slots());
    QVERIFY(g_change.done);
    QVERIFY(got.report.catalogChanged);
    QCOMPARE(got.events, expected.events);
    QCOMPARE(got.report.recordCount, expected.report.recordCount);
    QCOMPARE(got.report.bytesRead, qint64(content.size()));
}

QTEST_GUILESS_MAIN(TestMappedScan)
#include "tst_mappedscan.moc"
