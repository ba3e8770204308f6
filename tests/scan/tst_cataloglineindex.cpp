// The catalog viewer's line index against the scan: line n of the index must be the scan's record n,
// whatever the catalog holds (CR LF, lone CRs, Ctrl-Z, over-long lines, other delimiters, lines
// across the index's blocks), and a catalog changed since its stamp is refused.
#include "cataloglineindex.h"
#include "catalogscan.h"
#include "scanharness.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxLineLength = 1000; // the scan keeps 999 bytes of a longer line

QByteArray repeated(char c, qsizetype n)
{
    return QByteArray(n, c);
}

} // namespace

// Each test writes its fixtures as new numbered files in one temporary folder shared across the
// tests.
class TestCatalogLineIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void linesAreTheScansRecords_data();
    void linesAreTheScansRecords();
    void windowAroundLine();
    void cutLinesKeepWholeCharacters_data();
    void cutLinesKeepWholeCharacters();
    void longLinesKeepTheWindowWithinBudget();
    void changedCatalogRefused_data();
    void changedCatalogRefused();
    void missingCatalogCannotOpen();

private:
    QString write(const QByteArray& content);
    CatalogStamp stampOf(const QString& path, int delimiter = 10);

    QTemporaryDir m_dir;
    int m_files = 0;
};

// Runs before every test function. It clears the cache so that no index built for an earlier test
// is reused.
void TestCatalogLineIndex::init()
{
    QVERIFY(m_dir.isValid());
    CatalogLineIndex::clearCache();
}

QString TestCatalogLineIndex::write(const QByteArray& content)
{
    // The counter gives every fixture its own file name, for example catalog1.txt, then
    // catalog2.txt.
    const QString path = m_dir.filePath(QStringLiteral("catalog%1.txt").arg(++m_files));
    QFile file(path);
    // A write failure ends the whole run, not just the current test.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture");
    return path;
}

// The stamp carries the same line limit and delimiter as the scan's options, so the index cuts
// lines the way the scan does.
CatalogStamp TestCatalogLineIndex::stampOf(const QString& path, int delimiter)
{
    ScanOptions options;
    options.maxLineLength = MaxLineLength;
    options.lineDelimiter = delimiter;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const CatalogStamp stamp = CatalogStamp::ofOpenFile(path, fd, options);
    ::close(fd);
    return stamp;
}

void TestCatalogLineIndex::linesAreTheScansRecords_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("delimiter");

    const QByteArray block = repeated('a', 70) + "\r\n";
    QByteArray acrossBlocks;
    // 72-byte lines are added until the size is at least BlockSize - 30. The lines that follow,
    // including one of 5000 bytes, then lie across or just past the index's first block boundary.
    while (acrossBlocks.size() < CatalogLineIndex::BlockSize - 30)
        acrossBlocks += block;
    acrossBlocks += "heading\r\n" + repeated('x', 100) + "\r\n" + repeated('y', 5000) + "\r\nlast";

    QTest::newRow("LF") << QByteArray("one\ntwo\nthree\n") << 10;
    QTest::newRow("CR LF") << QByteArray("Kettles\r\nsteel kettle 12.50\r\n\r\nteapot 9.99\r\n") << 10;
    QTest::newRow("no final delimiter") << QByteArray("one\r\ntwo") << 10;
    QTest::newRow("only CRs after the last LF") << QByteArray("one\ntwo\n\r\r") << 10;
    QTest::newRow("line of CRs alone") << QByteArray("one\n\r\r\ntwo\n") << 10;
    QTest::newRow("lone CRs inside lines") << QByteArray("a\rb\nc\r\rd\r\n\re\n") << 10;
    // The literal is split after the escape so the hex escape ends at "\x1a".
    QTest::newRow("Ctrl-Z ends the data") << QByteArray("one\r\ntwo\r\n\x1a"
                                                        "three\r\nfour\r\n")
                                          << 10;
    QTest::newRow("Ctrl-Z inside a line") << QByteArray("one\ntw\x1ao\nthree\n") << 10;
    QTest::newRow("Ctrl-Z first") << QByteArray("\x1a"
                                                "one\n")
                                  << 10;
    QTest::newRow("empty") << QByteArray() << 10;
    QTest::newRow("empty lines") << QByteArray("\n\n\nx\n\n") << 10;
    QTest::newRow("over-long lines") << QByteArray("head\n" + repeated('x', 999) + "\n" +
                                                   repeated('y', 1000) + "\n" + repeated('z', 5000) +
                                                   "\r\nafter\n" + repeated('w', 3000))
                                     << 10;
    QTest::newRow("over-long line of CR LF pairs")
        << QByteArray("a\n" + QByteArray("\r\n").repeated(1) + repeated('q', 998) + "\r\r\rz\nb\n") << 10;
    // The split is needed here: "\x1ab" would read b as a further hex digit of the escape.
    QTest::newRow("Ctrl-Z inside an over-long line") << QByteArray("a\n" + repeated('v', 2000) +
                                                                   "\x1a"
                                                                   "b\nc\n")
                                                     << 10;
    QTest::newRow("semicolon delimiter") << QByteArray("one;two\nstill two;\r\n;x") << int(';');
    QTest::newRow("CR as delimiter") << QByteArray("one\rtwo\r\nthree\r\r") << 13;
    // The 2-byte é occupies bytes 999 and 1000 of its line, so the cut at 999 would split it. The
    // last line is 997 bytes followed by a 4-byte character, with no delimiter after it.
    QTest::newRow("a UTF-8 character across the limit")
        << QByteArray("head\n" + repeated('x', 998) + "\xc3\xa9" + "tail\r\nafter\n" + repeated('y', 997) +
                      "\xf0\x9f\x98\x80")
        << 10;
    QTest::newRow("lines across the index's blocks") << acrossBlocks << 10;
}

void TestCatalogLineIndex::linesAreTheScansRecords()
{
    QFETCH(QByteArray, content);
    QFETCH(int, delimiter);
    const QString path = write(content);

    ScanOptions options;
    options.maxLineLength = MaxLineLength;
    options.lineDelimiter = delimiter;
    // The "*" keyword matches every record, so the matched records are all of them. The next check
    // confirms that.
    const KeywordSlots everything({QStringLiteral("*"), QString(), QString()});
    QVERIFY(everything.ok());
    const ScanTrace trace = ScanHarness::scanFile(path, options, everything.slots());
    const QList<QByteArray> records = trace.matchedRecords();
    QCOMPARE(qint64(records.size()), trace.report.recordCount);

    const CatalogLineIndex index(stampOf(path, delimiter));
    QCOMPARE(index.status(), CatalogLineIndex::Status::Ready);
    QCOMPARE(index.lineCount(), trace.report.recordCount);
    // Every line on its own (every 37th of a large file, and its last ones), and the whole file as one
    // window.
    const qsizetype stride = records.size() > 500 ? 37 : 1;
    // In files of more than 500 records the step is 37, but within the last five records it drops
    // to 1, so the final lines are always checked.
    for (qsizetype i = 0; i < records.size(); i += (i + 5 >= records.size() ? 1 : stride)) {
        // Lines are numbered from 1. Zero lines before and after asks for the line alone.
        const CatalogLineIndex::Window alone = index.window(i + 1, 0, 0);
        QCOMPARE(alone.firstLine, qint64(i + 1));
        QCOMPARE(alone.lines.size(), size_t(1));
        QCOMPARE(alone.lines.front(), records[i]);
    }
    if (!records.isEmpty()) {
        const CatalogLineIndex::Window all = index.window(records.size(), int(records.size()), 0);
        QCOMPARE(all.firstLine, qint64(1));
        QCOMPARE(QList<QByteArray>(all.lines.begin(), all.lines.end()), records);
    }
    // A line past the end gives an empty window.
    QVERIFY(index.window(trace.report.recordCount + 1, 0, 0).lines.empty());
}

void TestCatalogLineIndex::windowAroundLine()
{
    QByteArray content;
    for (int i = 1; i <= 5000; ++i)
        content += "line " + QByteArray::number(i) + "\r\n";
    const CatalogLineIndex index(stampOf(write(content)));
    QCOMPARE(index.lineCount(), qint64(5000));

    struct Case
    {
        qint64 line, first, last;
    };
    for (const Case c : {Case{1, 1, 4}, Case{2500, 2497, 2503}, Case{5000, 4997, 5000}}) {
        const CatalogLineIndex::Window window = index.window(c.line, 3, 3);
        QCOMPARE(window.firstLine, c.first);
        QCOMPARE(qint64(window.lines.size()), c.last - c.first + 1);
        QCOMPARE(window.lines.front(), "line " + QByteArray::number(c.first));
        QCOMPARE(window.lines.back(), "line " + QByteArray::number(c.last));
    }
}

void TestCatalogLineIndex::cutLinesKeepWholeCharacters_data()
{
    QTest::addColumn<int>("delimiter");
    QTest::newRow("LF") << 10;
    QTest::newRow("CR") << 13;
}

void TestCatalogLineIndex::cutLinesKeepWholeCharacters()
{
    // The limit counts bytes: 1000 bytes are over-long, and the character the cut at 999 would
    // split is left out.
    QFETCH(int, delimiter);
    const QByteArray e = "\xc3\xa9";
    const char end = char(delimiter);
    const QByteArray kept = "caf" + e + " " + repeated('x', 992);
    const CatalogLineIndex index(
        stampOf(write("one" + QByteArray(1, end) + kept + e + end + "three"), delimiter));
    QCOMPARE(index.lineCount(), qint64(3));
    const CatalogLineIndex::Window window = index.window(2, 1, 1);
    QCOMPARE(window.firstLine, qint64(1));
    QCOMPARE(QList<QByteArray>(window.lines.begin(), window.lines.end()),
             (QList<QByteArray>{"one", kept, "three"}));
}

void TestCatalogLineIndex::longLinesKeepTheWindowWithinBudget()
{
    // Lines of 100 KB: a budget of 1 MB keeps about ten of them on either side, always with the target.
    QByteArray content;
    for (int i = 1; i <= 60; ++i)
        content += QByteArray::number(i) + repeated('-', 100'000) + "\n";
    const CatalogLineIndex index(stampOf(write(content)));
    // Fifty lines are asked for on each side, with a budget of 1'000'000.
    const CatalogLineIndex::Window window = index.window(30, 50, 50, 1'000'000);
    QVERIFY(window.firstLine > 1 && window.firstLine < 30);
    const qint64 last = window.firstLine + qint64(window.lines.size()) - 1;
    QVERIFY(last > 30 && last < 60);
    // The target's place in the window is 30 - firstLine.
    QVERIFY(window.lines[size_t(30 - window.firstLine)].startsWith("30-"));
    // Lines in the window are the cut records: MaxLineLength - 1 bytes.
    QCOMPARE(window.lines.front().size(), qsizetype(MaxLineLength - 1));
}

void TestCatalogLineIndex::changedCatalogRefused_data()
{
    QTest::addColumn<QByteArray>("change"); // appended; empty: only the modification time moves
    QTest::newRow("grown") << QByteArray("new line\n");
    QTest::newRow("touched") << QByteArray();
}

void TestCatalogLineIndex::changedCatalogRefused()
{
    QFETCH(QByteArray, change);
    const QString path = write("one\ntwo\n");
    const CatalogStamp stamp = stampOf(path);
    const CatalogLineIndex before(stamp);
    QCOMPARE(before.status(), CatalogLineIndex::Status::Ready);
    QVERIFY(before.unchanged());

    if (change.isEmpty()) {
        // UTIME_OMIT leaves the access time alone. The modification time, which stamp.modified
        // holds in nanoseconds, moves 5 seconds on while the content stays the same.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {stamp.modified / 1'000'000'000 + 5, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(change);
    }
    // The index built before the change compares the file with its stamp again, and must now see
    // the change.
    QVERIFY(!before.unchanged());
    // The index kept for the old stamp is not taken for the changed file.
    const CatalogLineIndex after(stamp);
    // The index built in this test for the same stamp is not reused for the changed file, and no
    // lines are given.
    QCOMPARE(after.status(), CatalogLineIndex::Status::Changed);
    QCOMPARE(after.lineCount(), qint64(0));
    QVERIFY(after.window(1, 0, 0).lines.empty());
}

void TestCatalogLineIndex::missingCatalogCannotOpen()
{
    CatalogStamp stamp;
    stamp.path = m_dir.filePath(QStringLiteral("gone.txt"));
    stamp.size = 10;
    const CatalogLineIndex index(stamp);
    QCOMPARE(index.status(), CatalogLineIndex::Status::CannotOpen);
    // The error is the errno from opening the missing path.
    QCOMPARE(index.error(), ENOENT);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestCatalogLineIndex)
#include "tst_cataloglineindex.moc"
