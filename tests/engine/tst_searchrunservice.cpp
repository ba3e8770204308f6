// The search run without a window: the order of its reports, conversions in their turn, Abort
// between catalogs, inside a scan and inside a conversion.
#include "catalogfile.h"
#include "catalogsource.h"
#include "regularexpression.h"
#include "scansink.h"
#include "searchrun.h"
#include "searchrunclient.h"
#include "testfiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <utility>

namespace {

// Builds count numbered lines, counting from 1: lines(2, "hit ") gives "hit 1\nhit 2\n", so every
// line matches the "hit" expression.
QByteArray lines(int count, const QByteArray& text)
{
    QByteArray content;
    for (int i = 1; i <= count; ++i)
        content += text + QByteArray::number(i) + '\n';
    return content;
}

// Writes down what the run reports, in order: "convert b.gz", "a.txt: searched 2 of 3" and so on.
class Recorder final : public SearchRunClient, public ScanSink
{
public:
    // Keeps its own copy of the entry list so that a reported index can be turned back into a
    // catalog name.
    explicit Recorder(const QList<SearchRun::Entry>& entries) : m_entries(entries) {}

    void converting(int index, int) override
    {
        // A repeated report for the same catalog is written once, so the event list holds one
        // "convert" line per conversion, however often it is reported.
        if (events.isEmpty() || events.last() != QStringLiteral("convert ") + m_entries[index].name)
            events << QStringLiteral("convert ") + m_entries[index].name;
        if (onConverting)
            onConverting();
    }
    // Acts as the sink for every catalog and clears the match count, so each report counts only
    // its own catalog's matches.
    ScanSink& begin(int, const CatalogFile&, const CatalogSource& source) override
    {
        m_matches = 0;
        lastConverted = source.isConverted();
        return *this;
    }
    void finished(int index, const CatalogOutcome& outcome) override
    {
        // Indexed by int(outcome.kind), so this order must follow the order of
        // CatalogOutcome::Kind.
        static const char* const kinds[] = {"searched", "unopenable", "refused", "aborted"};
        // Matches are shown only for searched and aborted catalogs; unopenable and refused ones
        // print 0, so "broken.zip: refused 0 of 0" does not depend on leftovers.
        events << QStringLiteral("%1: %2 %3 of %4")
                      .arg(m_entries[index].name, QLatin1String(kinds[int(outcome.kind)]))
                      .arg(outcome.kind == CatalogOutcome::Kind::Searched ||
                                   outcome.kind == CatalogOutcome::Kind::Aborted
                               ? m_matches
                               : 0)
                      .arg(outcome.scan.recordCount);
        outcomes << outcome;
        m_matches = 0;
    }

    void match(QByteArrayView, qint64) override { ++m_matches; }
    // Always answers true; the tests stop a scan through search.abort() in onRefresh instead.
    bool refresh(qint64, qint64) override
    {
        if (onRefresh)
            onRefresh();
        return true;
    }

    QStringList events;
    QList<CatalogOutcome> outcomes;
    bool lastConverted = false;
    // Optional hooks that let a test act at the moment of a conversion or a refresh; an empty one
    // is skipped.
    std::function<void()> onConverting;
    std::function<void()> onRefresh;

private:
    QList<SearchRun::Entry> m_entries;
    qint64 m_matches = 0;
};

} // namespace

class SearchRunServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void reportsEveryCatalogInOrder();
    void abortAtFirstRefresh();
    void conversionWaitsForTheCatalogsBefore();
    void abortDuringConversion();
    void abortBetweenCatalogs();
    void catalogTruncatedWhileScanned();

private:
    QList<SearchRun::Entry> entries(const QStringList& names) const;
    QString gzipped(const QString& name, const QByteArray& content);
    // Returns what SearchRun::run returns; in these tests true follows an abort and false a run
    // that got through every catalog.
    bool run(SearchRun& search, Recorder& recorder, const QList<SearchRun::Entry>& list);

    QTemporaryDir m_dir;
    RegularExpression m_hit;
    // Only the first of the three slots holds an expression; the other two stay null.
    std::array<RegularExpression*, 3> m_slots{&m_hit, nullptr, nullptr};
    ScanOptions m_options;
};

void SearchRunServiceTest::initTestCase()
{
    m_hit.SetExpression("hit");
    m_hit.ParseExpression();
    QVERIFY(m_hit.isCompiled());
    // With this rate the first refresh comes after 1000 records, which abortAtFirstRefresh and
    // catalogTruncatedWhileScanned count on.
    m_options.refreshRate = 1000;
}

QList<SearchRun::Entry> SearchRunServiceTest::entries(const QStringList& names) const
{
    QList<SearchRun::Entry> list;
    for (const QString& name : names)
        list.append({name, FilePath(m_dir.filePath(name))});
    return list;
}

// Writes the content to name.plain, then has gzip write its compressed copy to name; it needs gzip
// on the PATH and returns an empty string on any failure, which the callers check.
QString SearchRunServiceTest::gzipped(const QString& name, const QByteArray& content)
{
    const QString plain = WriteTestFile(m_dir, name + QStringLiteral(".plain"), content);
    QProcess gzip;
    gzip.setStandardOutputFile(m_dir.filePath(name));
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c"), plain});
    return gzip.waitForFinished() && gzip.exitCode() == 0 ? m_dir.filePath(name) : QString();
}

bool SearchRunServiceTest::run(SearchRun& search, Recorder& recorder, const QList<SearchRun::Entry>& list)
{
    return search.run(list, recorder);
}

void SearchRunServiceTest::reportsEveryCatalogInOrder()
{
    WriteTestFile(m_dir, QStringLiteral("B.txt"), "hit 1\nmiss\nhit 2\n");
    WriteTestFile(m_dir, QStringLiteral("a.txt"), "miss\nhit 3\n");
    // A zip that is no zip: its reader refuses it, and the run goes on.
    WriteTestFile(m_dir, QStringLiteral("broken.zip"), QByteArray("PK\x03\x04", 4) + QByteArray(64, 'x'));
    // Two of the files are never written: gone.txt cannot be opened, and the expected order puts
    // "B.txt" before "a.txt", so upper case sorts first.
    const QList<SearchRun::Entry> list =
        SearchRun::inNameOrder({FilePath(m_dir.filePath(QStringLiteral("a.txt"))),
                                FilePath(m_dir.filePath(QStringLiteral("gone.txt"))),
                                FilePath(m_dir.filePath(QStringLiteral("broken.zip"))),
                                FilePath(m_dir.filePath(QStringLiteral("B.txt")))});
    QStringList order;
    for (const SearchRun::Entry& entry : list)
        order << entry.name;
    QCOMPARE(order, (QStringList{"B.txt", "a.txt", "broken.zip", "gone.txt"}));

    Recorder recorder(list);
    SearchRun search(m_options, m_slots, IndexSettings{});
    // False, since no abort was pressed; the run still goes on past the refused and unopenable
    // catalogs.
    QVERIFY(!run(search, recorder, list));
    QCOMPARE(recorder.events.size(), 4);
    // B.txt has three records, "hit 1", "miss" and "hit 2", so two of three match.
    QCOMPARE(recorder.events[0], QStringLiteral("B.txt: searched 2 of 3"));
    QCOMPARE(recorder.events[1], QStringLiteral("a.txt: searched 1 of 2"));
    QCOMPARE(recorder.events[2], QStringLiteral("broken.zip: refused 0 of 0"));
    // A refused catalog carries a reason for the user even though its counts are zero.
    QVERIFY(!recorder.outcomes[2].reason.isEmpty());
    QCOMPARE(recorder.events[3], QStringLiteral("gone.txt: unopenable 0 of 0"));
}

// The scan stops at its first refresh once Abort is pressed: the record after it is not tested, and
// no later catalog is begun.
void SearchRunServiceTest::abortAtFirstRefresh()
{
    // 2500 lines ensure the scan reaches its first refresh at 1000 records, long before the
    // catalog ends.
    WriteTestFile(m_dir, QStringLiteral("long.txt"), lines(2500, "hit "));
    WriteTestFile(m_dir, QStringLiteral("next.txt"), "hit\n");
    const QList<SearchRun::Entry> list = entries({"long.txt", "next.txt"});
    Recorder recorder(list);
    SearchRun search(m_options, m_slots, IndexSettings{});
    recorder.onRefresh = [&search] { search.abort(); };
    QVERIFY(run(search, recorder, list));
    // Exactly 1000 records counted and all matched shows that the record after the refresh was not
    // tested, and next.txt never appears.
    QCOMPARE(recorder.events, QStringList{"long.txt: aborted 1000 of 1000"});
}

// A compressed catalog is converted in its turn, after the catalogs before it were reported; the
// time of its conversion is its own.
void SearchRunServiceTest::conversionWaitsForTheCatalogsBefore()
{
    WriteTestFile(m_dir, QStringLiteral("a.txt"), "hit a\n");
    QVERIFY(!gzipped(QStringLiteral("b.gz"), "miss\nhit b\n").isEmpty());
    WriteTestFile(m_dir, QStringLiteral("c.txt"), "hit c\n");
    const QList<SearchRun::Entry> list = entries({"a.txt", "b.gz", "c.txt"});
    Recorder recorder(list);
    SearchRun search(m_options, m_slots, IndexSettings{});
    // The artificial delay gives the conversion a time that can be measured against its own
    // outcome.
    const std::chrono::milliseconds delay(150);
    search.setConversionDelay(delay);
    QVERIFY(!run(search, recorder, list));
    QCOMPARE(recorder.events, (QStringList{"a.txt: searched 1 of 1", "convert b.gz", "b.gz: searched 1 of 2",
                                           "c.txt: searched 1 of 1"}));
    // outcomes[1] is b.gz, so its time includes the conversion delay, and the 150 ms are not
    // charged to a.txt.
    QVERIFY(recorder.outcomes[1].time >= delay);
}

void SearchRunServiceTest::abortDuringConversion()
{
    WriteTestFile(m_dir, QStringLiteral("a.txt"), "hit a\n");
    QVERIFY(!gzipped(QStringLiteral("b.gz"), "hit b\n").isEmpty());
    WriteTestFile(m_dir, QStringLiteral("c.txt"), "hit c\n");
    const QList<SearchRun::Entry> list = entries({"a.txt", "b.gz", "c.txt"});
    Recorder recorder(list);
    SearchRun search(m_options, m_slots, IndexSettings{});
    // A minute-long delay keeps the conversion running long enough for the abort, sent from the
    // first converting report, to land inside it.
    search.setConversionDelay(std::chrono::minutes(1));
    recorder.onConverting = [&search] { search.abort(); };
    QVERIFY(run(search, recorder, list));
    // b.gz is reported as aborted with nothing counted, and c.txt is never begun.
    QCOMPARE(recorder.events,
             (QStringList{"a.txt: searched 1 of 1", "convert b.gz", "b.gz: aborted 0 of 0"}));
}

void SearchRunServiceTest::abortBetweenCatalogs()
{
    WriteTestFile(m_dir, QStringLiteral("a.txt"), "hit a\n");
    const QList<SearchRun::Entry> list = entries({"a.txt"});
    Recorder recorder(list);
    SearchRun search(m_options, m_slots, IndexSettings{});
    // Abort before run: the run ends at once, reports no catalog and still returns true.
    search.abort();
    QVERIFY(run(search, recorder, list));
    QVERIFY(recorder.events.isEmpty());
}

// Another program cuts the catalog short while it is read: the report says so, and the records
// read before stay counted.
void SearchRunServiceTest::catalogTruncatedWhileScanned()
{
    const QString path =
        WriteTestFile(m_dir, QStringLiteral("shrinking.txt"), lines(100'000, "a hit in line "));
    const QList<SearchRun::Entry> list = entries({"shrinking.txt"});
    Recorder recorder(list);
    SearchRun search(m_options, m_slots, IndexSettings{});
    bool cut = false;
    recorder.onRefresh = [&] {
        // std::exchange makes only the first refresh cut the file to 100 bytes; later refreshes
        // leave it alone.
        if (!std::exchange(cut, true))
            QFile::resize(path, 100);
    };
    QVERIFY(!run(search, recorder, list));
    QCOMPARE(recorder.outcomes.size(), 1);
    const CatalogOutcome& outcome = recorder.outcomes[0];
    // A cut catalog still counts as searched, with catalogChanged set rather than a separate kind.
    QCOMPARE(outcome.kind, CatalogOutcome::Kind::Searched);
    QVERIFY(outcome.scan.catalogChanged);
    // At least the 1000 records read before the first refresh stay counted, yet fewer than the
    // full 100,000 were read.
    QVERIFY(outcome.scan.recordCount >= 1000 && outcome.scan.recordCount < 100'000);
}

// Runs the test slots with a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(SearchRunServiceTest)
#include "tst_searchrunservice.moc"
