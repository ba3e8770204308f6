/*
 * Tests IndexStore, which builds index files of catalogs into a cache folder and scans catalogs
 * through them, against the plain ScanCatalog scan. Each test writes a catalog into a fresh
 * temporary folder, sleeps SettleMs so the store takes it as settled, builds an index and
 * searches. The search helper always runs the whole scan as well and asserts that both traces are
 * equal. The cases cover catalogs changed after indexing, damaged index files, different spellings
 * of one path, a rewrite during a scan, failures to write the index, catalogs too small or too
 * fresh, the background build queue and MultiScan over a list of catalogs.
 */
#include "catalogfile.h"
#include "catalogindex.h"
#include "indexbuildqueue.h"
#include "indexformat.h"
#include "indexquery.h"
#include "indexstore.h"
#include "multiscan.h"
#include "scanharness.h"
#include "scansink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Long enough to settle, as the store is told to wait for below: a file's times move in coarse steps.
constexpr int SettleMs = 60;

// The rare word in every 97th record from the one at shift; the others hold a word as long, and
// the numbers are as long in every record, so a catalog with another shift is as long.
QByteArray catalogText(int records, int shift = 13)
{
    // Each record is "widget ", a five-digit number, " sprocket" or " boltbolt" and " 9.99\n", 27
    // bytes, so 3000 records make 81000 bytes whatever the shift; with shift 13 the rare word sits
    // in records 13, 110, 207 and so on. The number keeps five digits only below 100000 records.
    QByteArray text;
    for (int r = 0; r < records; ++r)
        text += "widget " + QByteArray::number(r).rightJustified(5, '0') +
                (r % 97 == shift ? " sprocket" : " boltbolt") + " 9.99\n";
    return text;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

timespec modifiedOf(const QString& path)
{
    // The status is zeroed, so a failed stat gives a zero time.
    struct stat status
    {
    };
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim;
}

void setModified(const QString& path, const timespec& modified)
{
    // Both access and modification times are set to modified; utimensat cannot set the change
    // time, which still moves with each write.
    const timespec times[2] = {modified, modified};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

} // namespace

class TestIndexStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void searchAfterAChangeEqualsTheWholeScan_data();
    void searchAfterAChangeEqualsTheWholeScan();
    void damagedIndexIsRebuilt_data();
    void damagedIndexIsRebuilt();
    void damageOutsideTheRowsReadIsFoundByIndexing();
    void indexIsFoundHoweverThePathIsWritten_data();
    void indexIsFoundHoweverThePathIsWritten();
    void rewriteUnderTheScanIsReported_data();
    void rewriteUnderTheScanIsReported();
    void indexThatCannotBeWrittenIsSaid_data();
    void indexThatCannotBeWrittenIsSaid();
    void smallOrFreshCatalogIsNotIndexed();
    void queueBuildsInTheBackground();
    void listScanReadsLargeCatalogsThroughTheirIndex();

private:
    // The trace of a search through the store, and whether that search was served by an index.
    struct Search
    {
        ScanTrace trace;
        bool indexed = false;
    };
    Search search(IndexStore& store, const std::array<QString, 3>& keywords);
    IndexSettings settings() const;

    // Made afresh by init for every test and removed with all its files by cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_catalog;
};

void TestIndexStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_catalog = m_dir->filePath(QStringLiteral("prices.txt"));
}

void TestIndexStore::cleanup()
{
    m_dir.reset();
}

IndexSettings TestIndexStore::settings() const
{
    // smallestCatalog 0 lets a catalog of any size be indexed; the settling time is 50 ms, shorter
    // than the SettleMs sleeps, so a catalog slept on is old enough to index.
    IndexSettings settings;
    settings.folder = m_dir->filePath(QStringLiteral("cache"));
    settings.smallestCatalog = 0;
    settings.settleNanoseconds = qint64(SettleMs - 10) * 1'000'000;
    settings.layout.blockSize = 256;
    settings.layout.bucketBits = 10;
    return settings;
}

TestIndexStore::Search TestIndexStore::search(IndexStore& store, const std::array<QString, 3>& keywords)
{
    // Every search is checked twice over: the store's scan and a whole ScanCatalog of the same
    // open file must give the same trace, so a test only has to check how the search was served.
    // If the catalog cannot be opened or the keywords are bad, the test fails and an empty Search
    // is returned.
    Search done;
    const KeywordSlots slots(keywords);
    ScanOptions options;
    options.refreshRate = 50;
    const CatalogFile file{FilePath(m_catalog)};
    if (!file.isOpen() || !slots.ok()) {
        QTest::qFail("cannot search the catalog", __FILE__, __LINE__);
        return done;
    }
    done.trace = ScanHarness::trace(
        [&](ScanSink& sink) { return store.scan(FilePath(m_catalog), file, options, slots.slots(), sink); });
    done.indexed = store.lastScanIndexed();
    ::lseek(file.handle(), 0, SEEK_SET);
    // The handle is rewound first because the store's scan may have moved its offset.
    const ScanTrace whole = ScanHarness::trace(
        [&](ScanSink& sink) { return ScanCatalog(file.handle(), options, slots.slots(), sink); });
    ScanHarness::expectSame(done.trace, whole, "search of " + keywords[0].toUtf8());
    return done;
}

void TestIndexStore::searchAfterAChangeEqualsTheWholeScan_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("append") << QStringLiteral("append");
    QTest::newRow("truncate") << QStringLiteral("truncate");
    QTest::newRow("rewrite in place, same size and time") << QStringLiteral("rewrite");
    QTest::newRow("replace by rename") << QStringLiteral("rename");
}

// The catalog changes between two searches: the second is the whole scan's, never the index's.
void TestIndexStore::searchAfterAChangeEqualsTheWholeScan()
{
    // The first search must be served by the index and find sprocket records, so the second
    // search, after the change, really shows the old index being set aside.
    QFETCH(QString, change);
    const QByteArray before = catalogText(3000);
    QVERIFY(writeFile(m_catalog, before));
    QThread::msleep(SettleMs);
    IndexStore store(settings());
    ScanOptions options;
    options.refreshRate = 50;
    QVERIFY(store.build(FilePath(m_catalog), options));
    Search first = search(store, {QStringLiteral("sprocket"), {}, {}});
    QVERIFY(first.indexed);
    QVERIFY(!first.trace.matchedNumbers().isEmpty());

    // The rare word moves to other records, so an index of the old catalog would miss them.
    const QByteArray moved = catalogText(3000, 60);
    // Append adds a sprocket line and truncate halves the file; rewrite and rename keep both the
    // size and the modification time, so only the change time, or for rename a new file under the
    // old name, differs from what was indexed.
    if (change == u"append") {
        QFile file(m_catalog);
        QVERIFY(file.open(QIODevice::Append));
        file.write("widget sprocket appended\n");
    } else if (change == u"truncate") {
        QVERIFY(::truncate(QFile::encodeName(m_catalog).constData(), before.size() / 2) == 0);
    } else if (change == u"rewrite") {
        QCOMPARE(moved.size(), before.size());
        const timespec modified = modifiedOf(m_catalog);
        QFile file(m_catalog);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(moved), moved.size());
        file.close();
        setModified(m_catalog, modified);
    } else {
        const timespec modified = modifiedOf(m_catalog);
        const QString other = m_dir->filePath(QStringLiteral("new.txt"));
        QVERIFY(writeFile(other, moved));
        setModified(other, modified);
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(m_catalog).constData()) ==
                0);
    }
    const Search second = search(store, {QStringLiteral("sprocket"), {}, {}});
    // The store still holds an index of the old catalog, yet it must not serve from it.
    QVERIFY(!second.indexed);
    // Once settled, the catalog is indexed again, and the index serves it.
    QThread::msleep(SettleMs);
    {
        // After the sleep the changed catalog is settled again and wanted for indexing.
        const CatalogFile file{FilePath(m_catalog)};
        QVERIFY(store.wantsIndex(FilePath(m_catalog), file.handle(), options));
    }
    QVERIFY(store.build(FilePath(m_catalog), options));
    const Search third = search(store, {QStringLiteral("sprocket"), {}, {}});
    QVERIFY(third.indexed);
    // Both traces were already checked against the whole scan, so equal events show the rebuilt
    // index loses nothing.
    QCOMPARE(third.trace.events, second.trace.events);
}

void TestIndexStore::damagedIndexIsRebuilt_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("cut short") << QStringLiteral("truncate");
    QTest::newRow("bit rows cleared") << QStringLiteral("clear rows");
    QTest::newRow("88 bytes cleared in the rows the search reads") << QStringLiteral("clear 88");
}

// However the index is damaged, the search is the whole scan's, and the catalog gets a new index.
void TestIndexStore::damagedIndexIsRebuilt()
{
    QFETCH(QString, damage);
    QVERIFY(writeFile(m_catalog, catalogText(3000)));
    QThread::msleep(SettleMs);
    IndexStore store(settings());
    ScanOptions options;
    options.refreshRate = 50;
    QVERIFY(store.build(FilePath(m_catalog), options));
    // The index file is opened directly so the test can damage it.
    const QString indexPath = store.indexPathFor(FilePath(m_catalog), options);
    QFile index(indexPath);
    QVERIFY(index.open(QIODevice::ReadWrite));
    QByteArray bytes = index.readAll();
    IndexHeader header;
    std::memcpy(&header, bytes.constData(), sizeof header);
    // Bytes of the block tables at the end of the file, 8 bytes times (2 × blockCount + 1); 300
    // blocks, for example, take 8 × 601 = 4808 bytes.
    const qint64 tables = qint64(sizeof(qint64)) * (2 * header.blockCount + 1);
    if (damage == u"truncate") {
        bytes.chop(8);
    } else if (damage == u"clear rows") {
        // Everything between the header and the block tables.
        const qint64 from = qint64(sizeof header);
        // Header and block tables stay as built; only the bytes between them become zero.
        std::memset(bytes.data() + from, 0, size_t(bytes.size() - tables - from));
    } else {
        // The first row of a bucket of "sprocket", and the bytes after it.
        const uint32_t bucket =
            IndexQuery::ofExpressions({"sprocket"}).buckets(int(header.bucketBits)).front();
        // One bit per block in 64-bit words, so 300 blocks need (300 + 63) / 64 = 5 words, and a
        // row is capped at sectionGroups words. The offset skips to section 0, then 8 bytes per
        // bucket, then the whole rows of all lower buckets.
        const qint64 groups = (header.blockCount + 63) / 64;
        const qint64 at = CatalogIndex::sectionOffset(0, header.sectionGroups, int(header.bucketBits)) +
                          (qint64(8) << header.bucketBits) +
                          qint64(bucket) * qMin(groups, header.sectionGroups) * 8;
        // The 88 bytes run past the bucket's row into the rows after it whenever a row is shorter
        // than 11 words.
        std::memset(bytes.data() + at, 0, 88);
    }
    // readAll left the position at the end, so it is moved back to 0; the file is emptied first so
    // a chopped copy is not followed by old bytes.
    QVERIFY(index.resize(0) && index.seek(0) && index.write(bytes) == bytes.size());
    index.close();
    const Search damaged = search(store, {QStringLiteral("sprocket"), {}, {}});
    // The search falls back to the whole scan and still finds the records.
    QVERIFY(!damaged.indexed);
    QVERIFY(!damaged.trace.matchedNumbers().isEmpty());
    {
        const CatalogFile file{FilePath(m_catalog)};
        // After the damaged search, the index no longer counts as present and the catalog is
        // wanted again.
        QVERIFY(!store.hasIndex(FilePath(m_catalog), file.handle(), options));
        QVERIFY(store.wantsIndex(FilePath(m_catalog), file.handle(), options));
    }
    QVERIFY(store.build(FilePath(m_catalog), options));
    QVERIFY(search(store, {QStringLiteral("sprocket"), {}, {}}).indexed);
    // Without the index the search is the whole scan's all the same.
    IndexSettings off = settings();
    // With use off the store never serves from an index, yet the search still equals the whole
    // scan.
    off.use = false;
    IndexStore unused(off);
    QVERIFY(!search(unused, {QStringLiteral("sprocket"), {}, {}}).indexed);
}

// A row no search has read yet is checked when the catalog is indexed (tolvane-search --index):
// the index is made anew.
void TestIndexStore::damageOutsideTheRowsReadIsFoundByIndexing()
{
    QVERIFY(writeFile(m_catalog, catalogText(3000)));
    QThread::msleep(SettleMs);
    IndexStore store(settings());
    ScanOptions options;
    options.refreshRate = 50;
    QVERIFY(store.build(FilePath(m_catalog), options));
    const QString indexPath = store.indexPathFor(FilePath(m_catalog), options);
    QFile index(indexPath);
    QVERIFY(index.open(QIODevice::ReadWrite));
    IndexHeader header;
    QCOMPARE(index.read(reinterpret_cast<char*>(&header), sizeof header), qint64(sizeof header));
    const std::vector<uint32_t> read =
        IndexQuery::ofExpressions({"sprocket"}).buckets(int(header.bucketBits));
    // The lowest bucket that a sprocket search does not read; its row is damaged, so the search
    // never meets the damage.
    uint32_t other = 0;
    while (std::find(read.begin(), read.end(), other) != read.end())
        ++other;
    const qint64 groups = (header.blockCount + 63) / 64;
    QVERIFY(index.seek(CatalogIndex::sectionOffset(0, header.sectionGroups, int(header.bucketBits)) +
                       (qint64(8) << header.bucketBits) +
                       qint64(other) * qMin(groups, header.sectionGroups) * 8));
    // Sets every bit of the first word of that bucket's row.
    QCOMPARE(index.write(QByteArray(8, '\xff')), qint64(8));
    index.close();
    // The search reads other rows only, so it is still served by the index.
    QVERIFY(search(store, {QStringLiteral("sprocket"), {}, {}}).indexed);
    const CatalogFile file{FilePath(m_catalog)};
    // hasIndex turns up the damage the search passed over, and build then makes an index that
    // counts as present again.
    QVERIFY(!store.hasIndex(FilePath(m_catalog), file.handle(), options));
    QVERIFY(store.build(FilePath(m_catalog), options));
    QVERIFY(store.hasIndex(FilePath(m_catalog), file.handle(), options));
}

void TestIndexStore::indexIsFoundHoweverThePathIsWritten_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("searched");
    QTest::newRow("relative, then with ./")
        << QStringLiteral("p4/prices.txt") << QStringLiteral("./p4/prices.txt");
    QTest::newRow("relative, then absolute")
        << QStringLiteral("p4/prices.txt") << QStringLiteral("@/p4/prices.txt");
    QTest::newRow("absolute, then relative")
        << QStringLiteral("@/p4/prices.txt") << QStringLiteral("p4/../p4/prices.txt");
    QTest::newRow("relative, then through a link")
        << QStringLiteral("p4/prices.txt") << QStringLiteral("link.txt");
    QTest::newRow("through a link, then relative")
        << QStringLiteral("link.txt") << QStringLiteral("p4//prices.txt");
}

// The index of a catalog is found under any path to it (@ is the folder's absolute path).
void TestIndexStore::indexIsFoundHoweverThePathIsWritten()
{
    QFETCH(QString, built);
    QFETCH(QString, searched);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("p4")));
    m_catalog = m_dir->filePath(QStringLiteral("p4/prices.txt"));
    QVERIFY(writeFile(m_catalog, catalogText(3000)));
    // The link's target is relative, so it resolves against the folder of link.txt, the temporary
    // folder.
    QVERIFY(QFile::link(QStringLiteral("p4/prices.txt"), m_dir->filePath(QStringLiteral("link.txt"))));
    const QString before = QDir::currentPath();
    // Relative spellings resolve against the temporary folder; the scope guard puts the old
    // working folder back even when a check returns early.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
    built.replace(u'@', m_dir->path());
    searched.replace(u'@', m_dir->path());
    QThread::msleep(SettleMs);
    IndexStore store(settings());
    ScanOptions options;
    options.refreshRate = 50;
    QVERIFY(store.build(FilePath(built), options));
    // Every spelling of the path must map to one and the same index file.
    QCOMPARE(store.indexPathFor(FilePath(searched), options), store.indexPathFor(FilePath(built), options));
    // search opens the catalog by m_catalog, so it now goes by the searched spelling.
    m_catalog = searched;
    QVERIFY(search(store, {QStringLiteral("sprocket"), {}, {}}).indexed);
    const CatalogFile file{FilePath(searched)};
    QVERIFY(store.hasIndex(FilePath(searched), file.handle(), options));
}

namespace {

// Rewrites the catalog in place at its first match, the same size, with its modification time set
// back to what it was.
class RewritingSink final : public ScanSink
{
public:
    RewritingSink(QString path, QByteArray text) : m_path(std::move(path)), m_text(std::move(text)) {}

    bool rewrote = false;

    // Only the first match rewrites; later matches do nothing. The sleep lets the change time move
    // on from the one the store saw, and the modification time is restored afterwards.
    void match(QByteArrayView, qint64) override
    {
        if (rewrote)
            return;
        rewrote = true;
        const timespec modified = modifiedOf(m_path);
        // A file's change time moves in the system clock's coarse steps: one step at least.
        QThread::msleep(30);
        QFile file(m_path);
        if (file.open(QIODevice::ReadWrite))
            file.write(m_text);
        file.close();
        setModified(m_path, modified);
    }
    // Returning true lets the scan go on.
    bool refresh(qint64, qint64) override { return true; }

private:
    QString m_path;
    QByteArray m_text;
};

} // namespace

void TestIndexStore::rewriteUnderTheScanIsReported_data()
{
    QTest::addColumn<bool>("useIndex");
    QTest::newRow("whole scan") << false;
    QTest::newRow("through the index") << true;
}

// Whether or not the search goes through the index, a catalog written under it is reported changed,
// even with its modification time set back.
void TestIndexStore::rewriteUnderTheScanIsReported()
{
    QFETCH(bool, useIndex);
    const QByteArray before = catalogText(3000);
    QVERIFY(writeFile(m_catalog, before));
    QThread::msleep(SettleMs);
    IndexSettings indexing = settings();
    indexing.use = useIndex;
    IndexStore store(indexing);
    ScanOptions options;
    options.refreshRate = 50;
    QVERIFY(store.build(FilePath(m_catalog), options));
    const KeywordSlots slots({QStringLiteral("sprocket"), {}, {}});
    QVERIFY(slots.ok());
    const CatalogFile file{FilePath(m_catalog)};
    QVERIFY(file.isOpen());
    // The new text is as long as the catalog but moves the rare word, so size and modification
    // time still match and only the change time and the contents differ.
    RewritingSink sink(m_catalog, catalogText(3000, 60));
    const ScanReport report = store.scan(FilePath(m_catalog), file, options, slots.slots(), sink);
    QVERIFY(sink.rewrote);
    // The index is used exactly when the settings allow it, so both ways of scanning are tested.
    QCOMPARE(store.lastScanIndexed(), useIndex);
    QVERIFY(report.catalogChanged);
}

void TestIndexStore::indexThatCannotBeWrittenIsSaid_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("said");
    QTest::newRow("cache folder cannot be made")
        << QStringLiteral("file in the way") << QStringLiteral("folder");
    QTest::newRow("file size limit reached")
        << QStringLiteral("size limit") << QString::fromLocal8Bit(std::strerror(EFBIG));
}

void TestIndexStore::indexThatCannotBeWrittenIsSaid()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, said);
    QVERIFY(writeFile(m_catalog, catalogText(3000)));
    QThread::msleep(SettleMs);
    IndexSettings indexing = settings();
    ScanOptions options;
    QString error;
    if (obstacle == u"file in the way") {
        // A plain file named plain stands where the cache folder's parent must be, so the folder
        // cannot be made.
        QVERIFY(writeFile(m_dir->filePath(QStringLiteral("plain")), "x"));
        indexing.folder = m_dir->filePath(QStringLiteral("plain/cache"));
        QVERIFY(!IndexStore(indexing).build(FilePath(m_catalog), options, nullptr, &error));
    } else {
        // A write past the limit fails with EFBIG once the signal it also sends is ignored.
        rlimit old{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Soft limit of 4096 bytes; the hard limit is kept so the old soft limit can be set back.
        const rlimit small{4096, old.rlim_max};
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        const bool built = IndexStore(indexing).build(FilePath(m_catalog), options, nullptr, &error);
        ::setrlimit(RLIMIT_FSIZE, &old);
        // Limit and signal handler are restored before the result is checked, since a failing
        // QVERIFY returns at once.
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(!built);
    }
    // The error must name both the cause and the index file.
    QVERIFY2(error.contains(said), qPrintable(error));
    QVERIFY2(error.contains(IndexStore(indexing).indexPathFor(FilePath(m_catalog), options)),
             qPrintable(error));
    // A catalog that cannot be indexed for itself says nothing of writing.
    QVERIFY(!IndexStore(settings())
                 .build(FilePath(m_dir->filePath(QStringLiteral("missing.txt"))), options, nullptr, &error));
    // A missing catalog fails to build and leaves error empty.
    QVERIFY(error.isEmpty());
}

void TestIndexStore::smallOrFreshCatalogIsNotIndexed()
{
    // 100 records make 2700 bytes.
    QVERIFY(writeFile(m_catalog, catalogText(100)));
    ScanOptions options;
    IndexStore store(settings());
    {
        // Just written: its times may not have moved yet for a write to come.
        const CatalogFile file{FilePath(m_catalog)};
        QVERIFY(!store.wantsIndex(FilePath(m_catalog), file.handle(), options));
    }
    // build refuses the fresh catalog as well.
    QVERIFY(!store.build(FilePath(m_catalog), options));
    QThread::msleep(SettleMs);
    IndexSettings large = settings();
    // A 1 MiB smallest size turns down the 2700-byte catalog, while the store with 0 wants it now
    // that it has settled.
    large.smallestCatalog = 1 << 20;
    const IndexStore picky(large);
    const CatalogFile file{FilePath(m_catalog)};
    QVERIFY(!picky.wantsIndex(FilePath(m_catalog), file.handle(), options));
    QVERIFY(store.wantsIndex(FilePath(m_catalog), file.handle(), options));
}

void TestIndexStore::queueBuildsInTheBackground()
{
    QVERIFY(writeFile(m_catalog, catalogText(2000)));
    QThread::msleep(SettleMs);
    const IndexStore store(settings());
    ScanOptions options;
    QStringList built;
    {
        // The callback gets each index path the queue builds; the same catalog is added twice.
        IndexBuildQueue queue([&built](const QString& indexPath) { built << indexPath; });
        queue.add(FilePath(m_catalog), options, store);
        queue.add(FilePath(m_catalog), options, store);
        // The block ends the queue's life before built is read.
        queue.waitUntilIdle();
    }
    QVERIFY(!built.isEmpty());
    // The first path built is the catalog's index, and afterwards the index is present.
    QCOMPARE(built.first(), store.indexPathFor(FilePath(m_catalog), options));
    const CatalogFile file{FilePath(m_catalog)};
    QVERIFY(store.hasIndex(FilePath(m_catalog), file.handle(), options));
}

namespace {

// Writes down what a scan of a list of catalogs reports, catalog by catalog.
class ListTrace final : public CatalogListClient, public ScanSink
{
public:
    // Events in order: "x" for a catalog not opened, "b" for begin, "e" for end with record count
    // and over-long flag, "m" for a match with its number and record, "r" for a refresh count.
    QList<QByteArray> events;

    void unopened(int index, const CatalogFile&) override { events << "x " + QByteArray::number(index); }
    ScanSink& begin(int index, const CatalogFile&) override
    {
        events << "b " + QByteArray::number(index);
        // Every catalog's matches and refreshes go into this one list, between its "b" and "e"
        // events.
        return *this;
    }
    bool end(int index, const ScanReport& report) override
    {
        events << "e " + QByteArray::number(index) + ' ' + QByteArray::number(report.recordCount) + ' ' +
                      QByteArray::number(report.overLongLine);
        return true;
    }
    void match(QByteArrayView record, qint64 number) override
    {
        events << "m " + QByteArray::number(number) + ' ' + record.toByteArray();
    }
    bool refresh(qint64 count, qint64) override
    {
        events << "r " + QByteArray::number(count);
        return true;
    }
};

} // namespace

// tolvane-search's way: a list of catalogs read on every core, the large ones through their index.
void TestIndexStore::listScanReadsLargeCatalogsThroughTheirIndex()
{
    // The middle catalog is 16 bytes with one sprocket and is never indexed; the other two are.
    // Matches fall at r = 13 + 97k for k from 0 to 30, 31 in the first, one in the second, and at
    // 40 + 97k for k from 0 to 25, 26 in the third: 58 in all, 64 events with the begins and ends,
    // so more than 60.
    const QList<QByteArray> contents{catalogText(3000), "a sprocket\nnone\n", catalogText(2500, 40)};
    QList<FilePath> paths;
    for (qsizetype k = 0; k < contents.size(); ++k) {
        const QString path = m_dir->filePath(QStringLiteral("list%1.txt").arg(k));
        QVERIFY(writeFile(path, contents[k]));
        paths << FilePath(path);
    }
    QThread::msleep(SettleMs);
    IndexStore store(settings());
    ScanOptions options;
    options.refreshRate = 50;
    options.threads = 2;
    options.splitMinBytes = 1024; // the two large ones are left to the calling thread
    QVERIFY(store.build(paths[0], options));
    QVERIFY(store.build(paths[2], options));
    const KeywordSlots slots({QStringLiteral("sprocket"), {}, {}});
    ListTrace whole;
    // The same list, scanned first without and then with the store as large-catalog scanner, must
    // report identical events in the same order.
    MultiScan(options, slots.slots()).run(paths, whole);
    ListTrace indexed;
    MultiScan scan(options, slots.slots());
    scan.setLargeCatalogScanner(&store);
    scan.run(paths, indexed);
    QVERIFY(store.lastScanIndexed());
    QCOMPARE(indexed.events, whole.events);
    QVERIFY(whole.events.size() > 60);
}

QTEST_GUILESS_MAIN(TestIndexStore)
#include "tst_indexstore.moc"
