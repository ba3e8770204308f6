#include "catalogscan.h"
#include "regularexpression.h"
#include "scanharness.h"
#include "scansink.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

// Where a scan stops short of the end of its catalog: an Abort taken between refresh points, and a
// read error that must not pass for the end of the file.
class TestScanStops : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void abortBetweenRefreshPoints_data();
    void abortBetweenRefreshPoints();
    void abortDuringOneRecordsTest();
    void pulsesLeaveTheResultsAlone_data();
    void pulsesLeaveTheResultsAlone();
    void readErrorIsNoEndOfFile_data();
    void readErrorIsNoEndOfFile();
    void catalogChangedUnderTheScan_data();
    void catalogChangedUnderTheScan();
};

namespace {

// Collects matches and pulses; returns false from the pulse numbered abortAtPulse (1 = the first).
class PulseSink final : public ScanSink
{
public:
    explicit PulseSink(int abortAtPulse = 0) : m_abortAt(abortAtPulse) {}

    void match(QByteArrayView record, qint64 recordNumber) override
    {
        matches.append(QByteArray::number(recordNumber) + ' ' + record.toByteArray());
    }
    bool refresh(qint64, qint64) override { return true; }
    bool pulse(qint64 recordCount, qint64) override
    {
        pulses.append(recordCount);
        return pulses.size() != m_abortAt;
    }

    QList<QByteArray> matches;
    QList<qint64> pulses;

private:
    int m_abortAt;
};

ScanReport scanContent(const QByteArray& content, const ScanOptions& options,
                       const std::array<RegularExpression*, 3>& exprSlots, ScanSink& sink)
{
    QTemporaryFile file;
    if (!file.open() || file.write(content) != content.size() || !file.flush() || !file.seek(0)) {
        QTest::qFail("cannot write the scan fixture", __FILE__, __LINE__);
        return {};
    }
    return ScanCatalog(int(file.handle()), options, exprSlots, sink);
}

QByteArray numberedLines(const QByteArray& prefix, int count)
{
    QByteArray content;
    for (int i = 1; i <= count; ++i)
        content += prefix + QByteArray::number(i).rightJustified(4, '0') + '\n';
    return content;
}

// The file offset where the reads of failingRead fail (EIO); below it they read as usual, never past it.
off_t g_failAt = 0;

ssize_t failingRead(int fd, void* buffer, size_t size)
{
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= g_failAt) {
        errno = EIO;
        return -1;
    }
    return ::read(fd, buffer, std::min(size, size_t(g_failAt - at)));
}

// The same for the positioned reads of a split scan's parts.
ssize_t failingPread(int fd, void* buffer, size_t size, off_t at)
{
    if (at >= g_failAt) {
        errno = EIO;
        return -1;
    }
    return ::pread(fd, buffer, std::min(size, size_t(g_failAt - at)), at);
}

// A change made to the catalog by the first read of a scan, before it reads anything (so every way of
// reading sees the same): the file cut to g_cutTo bytes (-1: not cut), then g_appended added.
std::mutex g_changeMutex;
bool g_changed = false;
qint64 g_cutTo = -1;
QByteArray g_appended;
bool g_writtenInPlace = false;

void changeOnce(int fd)
{
    const std::lock_guard<std::mutex> lock(g_changeMutex);
    if (g_changed)
        return;
    g_changed = true;
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    if (g_cutTo >= 0 && ::truncate(path.constData(), g_cutTo) != 0)
        qFatal("cannot cut the fixture");
    const int writer = ::open(path.constData(), O_WRONLY | (g_writtenInPlace ? 0 : O_APPEND));
    const bool written = writer >= 0 && ::write(writer, g_appended.constData(), size_t(g_appended.size())) ==
                                            g_appended.size();
    if (writer >= 0)
        ::close(writer);
    if (!written && !g_appended.isEmpty())
        qFatal("cannot change the fixture");
}

ssize_t changingRead(int fd, void* buffer, size_t size)
{
    changeOnce(fd);
    return ::read(fd, buffer, size);
}

ssize_t changingPread(int fd, void* buffer, size_t size, off_t at)
{
    changeOnce(fd);
    return ::pread(fd, buffer, size, at);
}

} // namespace

void TestScanStops::abortBetweenRefreshPoints_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<int>("maxLineLength");
    QTest::addColumn<qint64>("records"); // in the whole catalog

    // Each catalog holds fewer records than the refresh rate, so no refresh point is ever reached.
    QTest::newRow("a line with no end")
        << QByteArray(8 << 20, 'x') << QByteArray("kettle") << 2048 << qint64(1);
    QTest::newRow("matches only") << numberedLines("kettle ", 3000) << QByteArray("kettle") << 2048
                                  << qint64(3000);
    QTest::newRow("no match at all") << numberedLines("teapot ", 3000) << QByteArray("kettle") << 2048
                                     << qint64(3000);
    // A synonym that takes long on every long record (each test ends at the expression limits).
    QTest::newRow("long records, costly synonym")
        << (QByteArray(30000, 'a') + '\n').repeated(20) << QByteArray("kettle|\\w*\\w*\\w*\\w*c") << 32767
        << qint64(20);
}

void TestScanStops::abortBetweenRefreshPoints()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expression);
    QFETCH(int, maxLineLength);
    QFETCH(qint64, records);
    RegularExpression first, second, third;
    first.SetExpression(expression);
    QCOMPARE(first.ParseExpression(), 0);
    for (const bool blockSearch : {false, true}) {
        ScanOptions options;
        options.maxLineLength = maxLineLength;
        options.refreshRate = 32767;
        options.pulseInterval = 0;
        options.readSize = 4096;
        options.blockSearch = blockSearch;
        PulseSink sink(1);
        const ScanReport report = scanContent(content, options, {&first, &second, &third}, sink);
        QVERIFY(report.aborted);
        QCOMPARE(sink.pulses.size(), 1);
        // Stopped at the pulse: the rest was neither read nor tested.
        QCOMPARE(report.recordCount, sink.pulses[0]);
        QVERIFY(report.recordCount < records || report.bytesRead < content.size());
        QVERIFY(report.bytesRead < content.size());
    }
}

void TestScanStops::abortDuringOneRecordsTest()
{
    // One record whose test by a free expression takes long (quadratic in its length) however low the
    // match limit: the Abort is taken during that test, and the record counts as not read.
    const QByteArray content = QByteArray("walnut table 12 pcs ").repeated(1600) + "\nkettle\n";
    RegularExpression first, second, third;
    first.SetExpression("(\\w+\\s)+kettle");
    QCOMPARE(first.ParseExpression(), 0);
    for (const bool blockSearch : {false, true}) {
        ScanOptions options;
        options.maxLineLength = 32767;
        options.pulseInterval = 0;
        options.blockSearch = blockSearch;
        PulseSink sink(3);
        const ScanReport report = scanContent(content, options, {&first, &second, &third}, sink);
        QVERIFY(report.aborted);
        QCOMPARE(sink.pulses, QList<qint64>({0, 0, 0}));
        QCOMPARE(report.recordCount, qint64(0));
        QVERIFY(sink.matches.isEmpty());
    }
}

void TestScanStops::pulsesLeaveTheResultsAlone_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::newRow("keyword") << QByteArray("kettle");
    // Decided by the expression library, which pulses from inside a test as well.
    QTest::newRow("free expression") << QByteArray("ket\\w*e\\b");
}

void TestScanStops::pulsesLeaveTheResultsAlone()
{
    QFETCH(QByteArray, expression);
    QByteArray content;
    for (int i = 1; i <= 5000; ++i)
        content += (i % 7 ? "row " : "kettle row ") + QByteArray::number(i) + (i % 3 ? "\n" : "\r\n");
    content += QByteArray(5000, 'k') + " kettle\nlast kettle";
    RegularExpression first, second, third;
    first.SetExpression(expression);
    QCOMPARE(first.ParseExpression(), 0);
    const std::array<RegularExpression*, 3> slots{&first, &second, &third};
    for (const bool blockSearch : {false, true}) {
        ScanOptions options;
        options.readSize = 1000;
        options.blockSearch = blockSearch;
        options.pulseInterval = INT_MAX;
        PulseSink quiet;
        const ScanReport expected = scanContent(content, options, slots, quiet);
        QVERIFY(quiet.pulses.isEmpty());

        options.pulseInterval = 0;
        PulseSink busy;
        const ScanReport report = scanContent(content, options, slots, busy);
        QCOMPARE(busy.matches, quiet.matches);
        QCOMPARE(report.recordCount, expected.recordCount);
        QCOMPARE(report.overLongLine, expected.overLongLine);
        QVERIFY(!report.aborted);
        // A pulse after every read at least; the counts never go back.
        QVERIFY(busy.pulses.size() >= content.size() / options.readSize);
        QVERIFY(std::is_sorted(busy.pulses.begin(), busy.pulses.end()));
        QVERIFY(busy.pulses.last() <= report.recordCount);
    }
}

void TestScanStops::readErrorIsNoEndOfFile_data()
{
    QTest::addColumn<int>("failAt");
    QTest::addColumn<qint64>("records");
    // Lines of 12 bytes: "kettle 0001\n".
    QTest::newRow("first read") << 0 << qint64(0);
    QTest::newRow("inside a record") << 4096 << qint64(341);
    QTest::newRow("right after a record") << 4092 << qint64(341);
}

void TestScanStops::readErrorIsNoEndOfFile()
{
    QFETCH(int, failAt);
    QFETCH(qint64, records);
    g_failAt = failAt;
    const KeywordSlots slots({QStringLiteral("kettle")});
    ScanOptions options;
    options.readFunction = failingRead;
    options.positionedReadFunction = failingPread;
    // Every path and read size, split in parts or not, the same records: those before the error, and
    // not the piece of the one it cut; no part after it is reported.
    const ScanTrace trace = ScanHarness(numberedLines("kettle ", 1000)).scanEveryWay(options, slots.slots());
    QCOMPARE(trace.report.readError, EIO);
    QCOMPARE(trace.report.recordCount, records);
    QCOMPARE(trace.matchedNumbers().size(), records);
    if (records > 0)
        QCOMPARE(trace.matchedRecords().last(), QByteArray("kettle 0341"));
    QVERIFY(!trace.report.aborted);
}

void TestScanStops::catalogChangedUnderTheScan_data()
{
    QTest::addColumn<qint64>("cutTo");
    QTest::addColumn<QByteArray>("appended");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<qint64>("records");
    // Lines of 12 bytes: "kettle 0001\n", 1,000 of them.
    QTest::newRow("cut inside a record") << qint64(6005) << QByteArray() << false << qint64(500);
    QTest::newRow("cut right after a record") << qint64(6000) << QByteArray() << false << qint64(500);
    QTest::newRow("grown") << qint64(-1) << QByteArray("kettle more\n").repeated(100) << false
                           << qint64(1000);
    QTest::newRow("written in place") << qint64(-1) << QByteArray("KETTLE") << true << qint64(1000);
}

void TestScanStops::catalogChangedUnderTheScan()
{
    QFETCH(qint64, cutTo);
    QFETCH(QByteArray, appended);
    QFETCH(bool, inPlace);
    QFETCH(qint64, records);
    g_cutTo = cutTo;
    g_appended = appended;
    g_writtenInPlace = inPlace;
    const KeywordSlots slots({QStringLiteral("kettle")});
    ScanOptions options;
    options.readFunction = changingRead;
    options.positionedReadFunction = changingPread;
    ScanHarness harness(numberedLines("kettle ", 1000));
    harness.setBeforeEachScan([](const QString& path) {
        g_changed = false;
        // Long ago: any write under the scan gives the file a modification time of its own.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    });
    // Every way of reading: the catalog as it was, as far as it still was; never a torn record, never
    // a record of what came after, the change reported.
    const ScanTrace trace = harness.scanEveryWay(options, slots.slots());
    QVERIFY(trace.report.catalogChanged);
    QCOMPARE(trace.report.readError, 0);
    QCOMPARE(trace.report.recordCount, records);
    QCOMPARE(trace.matchedNumbers().size(), records);
    QCOMPARE(trace.matchedRecords().last(), "kettle " + QByteArray::number(records).rightJustified(4, '0'));
}

QTEST_GUILESS_MAIN(TestScanStops)
#include "tst_scanstops.moc"
