#include "catalogfile.h"
#include "indexbuildqueue.h"
#include "multiscan.h"
#include "scansink.h"
#include "indexstore.h"
#include "scanharness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Long enough to settle, as the store is told to wait for below: a file's times move in coarse steps.
constexpr int SettleMs = 60;

// The rare word in every 97th record from the one at shift; the others hold a word as long, and
// the numbers are as long in every record, so a catalog with another shift is as long.
QByteArray catalogText(int records, int shift = 13)
{
    QByteArray text;
    for (int r = 0; r < records; ++r)
        text += "widget " + QByteArray::number(r).rightJustified(5, '0') +
                (r % 97 == shift ? " sprocket" : " boltbolt") + " 9.99\n";
    return text;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

timespec modifiedOf(const QString& path)
{
    struct stat status{};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mtim;
}

void setModified(const QString& path, const timespec& modified)
{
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
    void damagedIndexIsRebuilt();
    void smallOrFreshCatalogIsNotIndexed();
    void queueBuildsInTheBackground();
    void listScanReadsLargeCatalogsThroughTheirIndex();

private:
    struct Search
    {
        ScanTrace trace;
        bool indexed = false;
    };
    Search search(IndexStore& store, const std::array<QString, 3>& keywords);
    IndexSettings settings() const;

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
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(m_catalog).constData()) == 0);
    }
    const Search second = search(store, {QStringLiteral("sprocket"), {}, {}});
    QVERIFY(!second.indexed);
    // Once settled, the catalog is indexed again, and the index serves it.
    QThread::msleep(SettleMs);
    {
        const CatalogFile file{FilePath(m_catalog)};
        QVERIFY(store.wantsIndex(FilePath(m_catalog), file.handle(), options));
    }
    QVERIFY(store.build(FilePath(m_catalog), options));
    const Search third = search(store, {QStringLiteral("sprocket"), {}, {}});
    QVERIFY(third.indexed);
    QCOMPARE(third.trace.events, second.trace.events);
}

void TestIndexStore::damagedIndexIsRebuilt()
{
    QVERIFY(writeFile(m_catalog, catalogText(2000)));
    QThread::msleep(SettleMs);
    IndexStore store(settings());
    ScanOptions options;
    options.refreshRate = 50;
    QVERIFY(store.build(FilePath(m_catalog), options));
    const QString indexPath = store.indexPathFor(FilePath(m_catalog), options);
    QVERIFY(QFileInfo::exists(indexPath));
    QVERIFY(::truncate(QFile::encodeName(indexPath).constData(), QFileInfo(indexPath).size() - 8) == 0);
    const Search damaged = search(store, {QStringLiteral("sprocket"), {}, {}});
    QVERIFY(!damaged.indexed);
    {
        const CatalogFile file{FilePath(m_catalog)};
        QVERIFY(store.wantsIndex(FilePath(m_catalog), file.handle(), options));
    }
    QVERIFY(store.build(FilePath(m_catalog), options));
    QVERIFY(search(store, {QStringLiteral("sprocket"), {}, {}}).indexed);
    // Without the index the search is the whole scan's all the same.
    IndexSettings off = settings();
    off.use = false;
    IndexStore unused(off);
    QVERIFY(!search(unused, {QStringLiteral("sprocket"), {}, {}}).indexed);
}

void TestIndexStore::smallOrFreshCatalogIsNotIndexed()
{
    QVERIFY(writeFile(m_catalog, catalogText(100)));
    ScanOptions options;
    IndexStore store(settings());
    {
        // Just written: its times may not have moved yet for a write to come.
        const CatalogFile file{FilePath(m_catalog)};
        QVERIFY(!store.wantsIndex(FilePath(m_catalog), file.handle(), options));
    }
    QVERIFY(!store.build(FilePath(m_catalog), options));
    QThread::msleep(SettleMs);
    IndexSettings large = settings();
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
        IndexBuildQueue queue([&built](const QString& indexPath) { built << indexPath; });
        queue.add(FilePath(m_catalog), options, store);
        queue.add(FilePath(m_catalog), options, store);
        queue.waitUntilIdle();
    }
    QVERIFY(!built.isEmpty());
    QCOMPARE(built.first(), store.indexPathFor(FilePath(m_catalog), options));
    const CatalogFile file{FilePath(m_catalog)};
    QVERIFY(store.hasIndex(FilePath(m_catalog), file.handle(), options));
}

namespace {

// Writes down what a scan of a list of catalogs reports, catalog by catalog.
class ListTrace final : public CatalogListClient, public ScanSink
{
public:
    QList<QByteArray> events;

    void unopened(int index, const CatalogFile&) override { events << "x " + QByteArray::number(index); }
    ScanSink& begin(int index, const CatalogFile&) override
    {
        events << "b " + QByteArray::number(index);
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
