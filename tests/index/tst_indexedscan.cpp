#include "bytescan.h"
#include "catalogindex.h"
#include "catalogkey.h"
#include "indexbuilder.h"
#include "indexedscan.h"
#include "indexquery.h"
#include "scanharness.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Words of a price list, in the readings a catalog may have: ASCII in either case, UTF-8, Windows-1252,
// a Kelvin sign and a long s (which match k and s without regard to case), punctuation.
const QList<QByteArray> Words = {
    "widget",
    "Gadget",
    "BOLT",
    "nut",
    "screw",
    "Hammer",
    "katana",
    "kilo",
    "sask",
    "washer",
    "pipe-fit",
    "valve",
    "caf\xc3\xa9",
    "caf\xe9",
    "\xe2\x84\xaa"
    "atana",
    "ma\xc5\xbfk",
    "Gr\xc3\xb6\xc3\x9f"
    "e",
    "12.50",
    "a|b",
    "x-ray",
    "WIDGETS",
    "gad",
    "ut",
    "9.99",
    "na\xefve",
    "\xe2\x82\xac"
    "5",
};

QByteArray randomRecord(QRandomGenerator& random, int maxLineLength)
{
    QByteArray record;
    const int words = int(random.bounded(1, 9));
    for (int w = 0; w < words; ++w) {
        if (w > 0)
            record += random.bounded(5) == 0 ? "\t" : " ";
        QByteArray word = Words[random.bounded(Words.size())];
        // A CR inside a record is dropped by the scan: the word around it is whole in the record.
        if (random.bounded(30) == 0 && word.size() > 2)
            word.insert(int(random.bounded(1, int(word.size()))), '\r');
        record += word;
    }
    if (random.bounded(25) == 0) {
        // Over-long: the record is cut, the rest of its line skipped.
        while (record.size() < maxLineLength + 20)
            record += ' ' + Words[random.bounded(Words.size())];
    }
    if (random.bounded(40) == 0)
        record.clear();
    return record;
}

QByteArray randomCatalog(QRandomGenerator& random, int delimiter, int maxLineLength)
{
    QByteArray catalog;
    const int records = int(random.bounded(1, 400));
    const bool crlf = random.bounded(3) == 0;
    for (int r = 0; r < records; ++r) {
        catalog += randomRecord(random, maxLineLength);
        if (crlf && delimiter == '\n')
            catalog += '\r';
        catalog += char(delimiter);
        if (random.bounded(600) == 0)
            catalog += '\x1a'; // the catalog ends here, whatever follows
    }
    if (random.bounded(3) == 0)
        catalog += randomRecord(random, maxLineLength); // no delimiter after the last record
    return catalog;
}

QString randomKeyword(QRandomGenerator& random)
{
    QByteArray word = Words[random.bounded(Words.size())];
    word.replace('\r', "");
    if (word.size() > 3 && random.bounded(2) == 0) {
        const int from = int(random.bounded(int(word.size()) - 2));
        word = word.mid(from, int(random.bounded(3, int(word.size()) - from + 1)));
    }
    switch (random.bounded(6)) {
    case 0:
        word = '*' + word;
        break;
    case 1:
        word[int(random.bounded(int(word.size())))] = '?';
        break;
    case 2:
        word.insert(int(random.bounded(int(word.size()) + 1)), '*');
        break;
    default:
        break;
    }
    if (random.bounded(3) == 0)
        word = word.toUpper();
    return QString::fromUtf8(word);
}

} // namespace

class TestIndexedScan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void equalsTheWholeScan();
    void readSizeDoesNotMatter_data();
    void readSizeDoesNotMatter();
    void damagedIndexIsRefused();
    void sectionsAfterACtrlZAreLeftOut_data();
    void sectionsAfterACtrlZAreLeftOut();
};

// Random catalogs and keyword sets: every search through the index gives the sink what the scan of
// the whole catalog gives it, refreshes and aborts included.
void TestIndexedScan::equalsTheWholeScan()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString catalogPath = dir.filePath(QStringLiteral("catalog.txt"));
    const QString indexPath = dir.filePath(QStringLiteral("catalog.index"));
    // TOLVANE_INDEX_SEED tries other catalogs and keywords than the suite's own.
    QRandomGenerator random(26 + qEnvironmentVariableIntValue("TOLVANE_INDEX_SEED"));
    int narrowed = 0;
    int cases = 0;
    for (int round = 0; round < 200; ++round) {
        ScanOptions options;
        options.lineDelimiter = random.bounded(6) == 0 ? ';' : '\n';
        // Short enough for over-long records to be common, both below and above what the block
        // search paths take.
        options.maxLineLength = QList<int>{64, 130, 2048}[random.bounded(3)];
        options.refreshRate = int(random.bounded(1, 40));
        options.threads = 1;
        const QByteArray catalog = randomCatalog(random, options.lineDelimiter, options.maxLineLength);
        {
            QFile file(catalogPath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(catalog), catalog.size());
        }
        const int fd = ::open(QFile::encodeName(catalogPath).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        IndexLayout layout;
        layout.blockSize = qint64(1) << random.bounded(5, 11);
        layout.bucketBits = int(random.bounded(6, 12));
        // Read in parts side by side, down to one group of blocks a part.
        layout.threads = int(random.bounded(1, 4));
        layout.smallestPart = 1;
        // Reads that end anywhere: inside a run of text, a record, a Kelvin sign.
        layout.readSize = random.bounded(2) ? qint64(random.bounded(1, 300)) : layout.readSize;
        // The words in sections of one group up to all of them.
        layout.sectionBytes = (qint64(8) << layout.bucketBits) * random.bounded(1, 4);
        const CatalogKey key = CatalogKey::ofOpenFile(fd);
        const QByteArray built = IndexBuilder(options, layout).build(fd, key);
        QVERIFY(!built.isEmpty());
        // However many parts it was read in, the index is the one a single reading makes, and the
        // one the plainest build of the byte passes makes.
        IndexLayout whole = layout;
        whole.threads = 1;
        whole.smallestPart = qint64(1) << 40;
        ByteScan::ForcePortable(true);
        const QByteArray plain = IndexBuilder(options, whole).build(fd, key);
        ByteScan::ForcePortable(false);
        QVERIFY(built == plain);
        {
            QFile file(indexPath);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(built), built.size());
        }
        CatalogIndex index;
        QVERIFY(index.open(indexPath, key, options));
        QVERIFY(CatalogIndex::fileSize(index.blockCount(), layout.bucketBits, layout.sectionGroups()) ==
                built.size());
        QVERIFY(index.allRowsAreWhole());
        for (int search = 0; search < 8; ++search) {
            const std::array<QString, 3> keywords{randomKeyword(random),
                                                  random.bounded(2) ? randomKeyword(random) : QString(),
                                                  random.bounded(3) == 0 ? randomKeyword(random) : QString()};
            const std::array<bool, 3> matchCase{random.bounded(2) == 0, random.bounded(2) == 0,
                                                random.bounded(2) == 0};
            const std::array<bool, 2> orJoin{random.bounded(2) == 0, random.bounded(2) == 0};
            QByteArray synonyms;
            if (random.bounded(4) == 0)
                synonyms = random.bounded(2) ? QByteArray("washer|valve") : QByteArray("ham+er");
            const KeywordSlots slots(keywords, matchCase, orJoin, synonyms);
            if (!slots.ok())
                continue;
            const int abortAt = random.bounded(4) == 0 ? int(random.bounded(1, 6)) : 0;
            const IndexQuery query = IndexQuery::of(slots.slots());
            const IndexedScan indexed(index, query);
            ++cases;
            if (indexed.bytesToRead() < catalog.size())
                ++narrowed;
            const ScanTrace expected = ScanHarness::trace(
                [&](ScanSink& sink) {
                    ::lseek(fd, 0, SEEK_SET);
                    return ScanCatalog(fd, options, slots.slots(), sink);
                },
                abortAt);
            const ScanTrace got = ScanHarness::trace(
                [&](ScanSink& sink) { return indexed.run(fd, options, slots.slots(), sink); }, abortAt);
            ScanHarness::expectSame(got, expected,
                                    "round " + QByteArray::number(round) + " keywords " +
                                        keywords[0].toUtf8() + " / " + keywords[1].toUtf8() + " / " +
                                        keywords[2].toUtf8() + " synonyms " + synonyms);
            if (QTest::currentTestFailed()) {
                ::close(fd);
                return;
            }
        }
        ::close(fd);
    }
    // The searches must have left blocks unread, or the test proves nothing.
    QVERIFY2(narrowed * 3 > cases, qPrintable(QStringLiteral("%1 of %2").arg(narrowed).arg(cases)));
}

void TestIndexedScan::readSizeDoesNotMatter_data()
{
    QTest::addColumn<QByteArray>("catalog");
    QTest::addColumn<int>("delimiter");
    // Punctuation that folds to a byte ending a record (a hyphen to CR, an asterisk to LF, a closing
    // parenthesis to TAB) beside a read's end; a CR before the delimiter and a stray one; a Kelvin
    // sign and a long s cut by a read; a record that ends no block and one that does.
    QTest::newRow("hyphen, asterisk, CR LF")
        << QByteArray("9.99 pipe-fit x*y Hammer\r\nnut-bolt**\r\n-a-\r") << int('\n');
    QTest::newRow("stray CR") << QByteArray("kata\rna gad\rget\n\rlead\n") << int('\n');
    QTest::newRow("Kelvin, long s") << QByteArray("5 \xe2\x84\xaa"
                                                  "g ma\xc5\xbf"
                                                  "k \xe2\x82\xac"
                                                  "5\nx\xe2\x84\xaa\n")
                                    << int('\n');
    QTest::newRow("tab delimiter") << QByteArray("a)b)c\tpipe-fit\t(x)\t") << int('\t');
}

// However the catalog is cut into reads, the index is the one made from a single read.
void TestIndexedScan::readSizeDoesNotMatter()
{
    QFETCH(QByteArray, catalog);
    QFETCH(int, delimiter);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("catalog.txt")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray text = catalog.repeated(9); // more than a block
    QCOMPARE(file.write(text), text.size());
    QVERIFY(file.flush());
    ScanOptions options;
    options.lineDelimiter = delimiter;
    IndexLayout layout;
    layout.blockSize = 32;
    layout.bucketBits = 10;
    layout.threads = 1;
    const CatalogKey key = CatalogKey::ofOpenFile(file.handle());
    const QByteArray whole = IndexBuilder(options, layout).build(file.handle(), key);
    QVERIFY(!whole.isEmpty());
    for (int size = 1; size <= 70; ++size) {
        layout.readSize = size;
        QVERIFY2(IndexBuilder(options, layout).build(file.handle(), key) == whole,
                 qPrintable(QString::number(size)));
    }
}

void TestIndexedScan::damagedIndexIsRefused()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString catalogPath = dir.filePath(QStringLiteral("catalog.txt"));
    const QString indexPath = dir.filePath(QStringLiteral("catalog.index"));
    QByteArray catalog;
    for (int r = 0; r < 500; ++r)
        catalog += "widget " + QByteArray::number(r) + " bolt\n";
    {
        QFile file(catalogPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(catalog), catalog.size());
    }
    const int fd = ::open(QFile::encodeName(catalogPath).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    ScanOptions options;
    IndexLayout layout;
    layout.blockSize = 512;
    layout.bucketBits = 8;
    const CatalogKey key = CatalogKey::ofOpenFile(fd);
    const QByteArray built = IndexBuilder(options, layout).build(fd, key);
    ::close(fd);
    const auto opens = [&](const QByteArray& bytes, const ScanOptions& with) {
        QFile file(indexPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return false;
        file.close();
        CatalogIndex index;
        return index.open(indexPath, key, with);
    };
    QVERIFY(opens(built, options));
    QVERIFY(!opens(built.left(built.size() - 1), options));
    QVERIFY(!opens(built + '\0', options));
    QByteArray otherVersion = built;
    otherVersion[8] = char(otherVersion[8] + 1);
    QVERIFY(!opens(otherVersion, options));
    // The block tables are at the end.
    QByteArray damagedTable = built;
    damagedTable[built.size() - 20] = char(damagedTable[built.size() - 20] ^ 0x40);
    QVERIFY(!opens(damagedTable, options));
    // A row of bucket words changed, or its checksum: the header and tables still open, and the row
    // alone is found wrong.
    const qint64 rowsAt = CatalogIndex::sectionOffset(0, layout.sectionGroups(), layout.bucketBits) +
                          (qint64(8) << layout.bucketBits);
    for (const qint64 at :
         {rowsAt + 5 * 8,
          CatalogIndex::sectionOffset(0, layout.sectionGroups(), layout.bucketBits) + 5 * 8}) {
        QByteArray damagedRow = built;
        damagedRow[at + 2] = char(damagedRow[at + 2] ^ 0x08);
        QVERIFY(opens(damagedRow, options));
        CatalogIndex index;
        QVERIFY(index.open(indexPath, key, options));
        QCOMPARE(index.groupCount(), qint64(1)); // one row a bucket, a word long
        QVERIFY(!index.rowsAreWhole({5}));
        QVERIFY(!index.rowsAreWhole({1, 5, 9}));
        QVERIFY(index.rowsAreWhole({4, 6}));
        QVERIFY(!index.allRowsAreWhole());
    }
    ScanOptions otherRules = options;
    otherRules.maxLineLength = 100;
    QVERIFY(!opens(built, otherRules));
    CatalogKey otherKey = key;
    otherKey.changed += 1;
    QFile file(indexPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(built);
    file.close();
    CatalogIndex index;
    QVERIFY(!index.open(indexPath, otherKey, options));
}

void TestIndexedScan::sectionsAfterACtrlZAreLeftOut_data()
{
    QTest::addColumn<int>("ctrlZRecord");
    QTest::newRow("in the first section") << 3;
    QTest::newRow("in a middle section") << 700;
    QTest::newRow("none") << -1;
}

// The words are written a section at a time as parts read side by side hand in their groups; the
// parts after a Ctrl-Z are read too, and what they hand in is left out of the index.
void TestIndexedScan::sectionsAfterACtrlZAreLeftOut()
{
    QFETCH(int, ctrlZRecord);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("catalog.txt")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray catalog;
    for (int r = 0; r < 3000; ++r) {
        catalog += "item " + QByteArray::number(r) + (r % 50 == 7 ? " sprocket\n" : " bolt\n");
        if (r == ctrlZRecord)
            catalog += '\x1a';
    }
    QCOMPARE(file.write(catalog), catalog.size());
    QVERIFY(file.flush());
    ScanOptions options;
    options.threads = 1;
    IndexLayout layout;
    layout.blockSize = 32;
    layout.bucketBits = 8;
    layout.sectionBytes = qint64(8) << layout.bucketBits; // a group of blocks a section
    layout.threads = 3;
    layout.smallestPart = 1;
    const CatalogKey key = CatalogKey::ofOpenFile(file.handle());
    const QByteArray built = IndexBuilder(options, layout).build(file.handle(), key);
    IndexLayout onePart = layout;
    onePart.threads = 1;
    onePart.smallestPart = qint64(1) << 40;
    QVERIFY(built == IndexBuilder(options, onePart).build(file.handle(), key));
    const QString indexPath = dir.filePath(QStringLiteral("catalog.index"));
    {
        QFile index(indexPath);
        QVERIFY(index.open(QIODevice::WriteOnly));
        QCOMPARE(index.write(built), built.size());
    }
    CatalogIndex index;
    QVERIFY(index.open(indexPath, key, options));
    QVERIFY(index.allRowsAreWhole());
    QVERIFY(index.groupCount() > (ctrlZRecord < 0 ? 8 : 0));
    const KeywordSlots slots({QStringLiteral("sprocket"), {}, {}});
    QVERIFY(slots.ok());
    const IndexedScan indexed(index, IndexQuery::of(slots.slots()));
    const ScanTrace expected = ScanHarness::trace([&](ScanSink& sink) {
        ::lseek(file.handle(), 0, SEEK_SET);
        return ScanCatalog(file.handle(), options, slots.slots(), sink);
    });
    const ScanTrace got = ScanHarness::trace(
        [&](ScanSink& sink) { return indexed.run(file.handle(), options, slots.slots(), sink); });
    ScanHarness::expectSame(got, expected, "Ctrl-Z at " + QByteArray::number(ctrlZRecord));
}

QTEST_GUILESS_MAIN(TestIndexedScan)
#include "tst_indexedscan.moc"
