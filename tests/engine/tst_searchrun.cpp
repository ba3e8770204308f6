/*
 * Runs whole searches through CatalogManagerFixture and checks what reaches the user: the grid's
 * rows and their origins, the count and time labels, the status bar, the messages shown and the
 * catalogs' ticks. f.search() is used where only the end of the run matters. manager().search()
 * followed by waitForRun is used where the test acts while the run is still going. Catalog's
 * options are static and shared by all tests. init sets the refresh rate and line length, and
 * cleanup waits for background index builds and then restores the default index tuning.
 */
#include "catalogmanagerfixture.h"
#include "irregularfiles.h"
#include "keywordmanager.h"
#include "results.h"
#include "resultsmodel.h"
#include "tolvaneexception.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

// Registered so that ErrorKind can serve as a data column in refusals_data.
Q_DECLARE_METATYPE(ErrorKind)

namespace {

// Builds count numbered lines: line i is matchEvery followed by i when period is non-zero and
// divides i, otherwise every followed by i. For example, lines(5, "item ", "hit ", 2) gives item
// 1, hit 2, item 3, hit 4, item 5; with period 0 every line uses every.
QByteArray lines(int count, const QByteArray& every, const QByteArray& matchEvery = {}, int period = 0)
{
    QByteArray content;
    for (int i = 1; i <= count; ++i)
        content += (period && i % period == 0 ? matchEvery : every) + QByteArray::number(i) + '\n';
    return content;
}

// A compressed catalog, written by gzip itself: searched in its text once converted.
QString writeGzipped(CatalogManagerFixture& f, const QString& name, const QByteArray& content)
{
    // The plain text is written beside the target as name.plain and gzip -c writes the compressed
    // copy to name. Only the compressed file is returned; an empty result means gzip failed.
    const QString plain = f.write(name + QStringLiteral(".plain"), content);
    QProcess gzip;
    gzip.setStandardOutputFile(f.dir.filePath(name));
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c"), plain});
    if (!gzip.waitForFinished() || gzip.exitCode() != 0)
        return {};
    return f.dir.filePath(name);
}

} // namespace

// A whole search from the Search button's call to the filled grid.
class SearchRunTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void catalogsFillTheGridInByteOrder();
    void manyCatalogsReadAtOnce();
    void rowsKeepTheirCatalogLines();
    void unopenableCatalogIsUntickedAndReported();
    void refusals_data();
    void refusals();
    void noCatalogsYesAddsThemTicked();
    void invalidKeywordKeepsEarlierResults();
    void abortKeepsFinishedCatalogs();
    void abortBetweenRefreshPoints();
    void readErrorIsReported();
    void overLongLineWarning();
    void clearResultsResetsCounts();
    void oddCatalogs_data();
    void oddCatalogs();
    void irregularCatalogIsRefused_data();
    void irregularCatalogIsRefused();
    void scanOptionBounds_data();
    void scanOptionBounds();
    void untestableRecordsBlameSynonymsOnlyWhenThereAreSome_data();
    void untestableRecordsBlameSynonymsOnlyWhenThereAreSome();
    void priceRangeKeepsPricesInRange();
    void priceRangeRefusedBeforeTheSearch_data();
    void priceRangeRefusedBeforeTheSearch();
    void repeatedSearchGoesThroughTheIndex();
};

void SearchRunTest::init()
{
    // A fixed en_US locale groups digits with ',' so that labels such as "3,000" read the same on
    // every machine.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // These statics would otherwise carry over from whichever test changed them last. 2000 and
    // 2048 lie inside the 1000..32767 bounds that scanOptionBounds checks.
    Catalog::setRefreshRate(2000);
    Catalog::setMaxLineLength(2048);
}

void SearchRunTest::cleanup()
{
    // Background index builds started by a test are waited for before the tuning they used is
    // reset to IndexSettings' defaults.
    Catalog::waitForIndexBuilds();
    const IndexSettings defaults;
    Catalog::setIndexTuning(defaults.smallestCatalog, defaults.settleNanoseconds, defaults.layout);
}

void SearchRunTest::catalogsFillTheGridInByteOrder()
{
    CatalogManagerFixture f;
    f.window.show();
    // "b.txt" sorts after "B.txt" byte-wise even though a sorted list shows it first.
    f.manager().addCatalog(f.write(QStringLiteral("b.txt"), "kettle 1\nmug\nKETTLE 2\nkettle 3\n"), true);
    f.manager().addCatalog(f.write(QStringLiteral("B.txt"), "old kettle\r\nspoon\r\nkettle\r\n"), true);
    f.manager().addCatalog(f.write(QStringLiteral("none.txt"), "fork\nknife\n"), true);
    f.manager().addCatalog(f.write(QStringLiteral("skip.txt"), "kettle\n"), false);
    f.panel.type(QStringLiteral("kettle"));
    // With match case on for the first keyword, "KETTLE 2" is left out.
    f.panel.matchCase[0]->setChecked(true);

    f.search();

    QCOMPARE(f.gridColumn(0), (QStringList{"1", "2", "3", "4"}));
    // B.txt's rows come first although it was added second, and its records appear without the \r
    // before each \n. none.txt adds no rows, and skip.txt, unticked, is not searched.
    QCOMPARE(f.gridColumn(1), (QStringList{"B.txt", "B.txt", "b.txt", "b.txt"}));
    QCOMPARE(f.gridColumn(2), (QStringList{"old kettle", "kettle", "kettle 1", "kettle 3"}));
    QCOMPARE(f.matches->text(), QStringLiteral("4"));
    QCOMPARE(f.searched->text(), QStringLiteral("9")); // 4 + 3 + 2: a catalog without matches counts too
    QCOMPARE(f.status->currentMessage(), QStringLiteral("Ready"));
    QVERIFY(f.time->text().contains(QLatin1Char('.')));
    QCOMPARE(f.manager().masterResults().count(), 4);
    // "[c]" in the description marks match case.
    QCOMPARE(f.manager().masterResults().searchInfo.describe(), QStringLiteral("'kettle' [c] "));
    QCOMPARE(f.panel.boxes[0]->itemText(0), QStringLiteral("kettle")); // the history took the keyword
    QVERIFY(f.list->isEnabled());
    QVERIFY(!f.manager().isRunning());
}

// More catalogs than there are threads to read them ahead, one a folder by the time of the search and
// the last aborted while it is converted: the grid is what reading them one after another gives, up
// to the abort.
void SearchRunTest::manyCatalogsReadAtOnce()
{
    CatalogManagerFixture f;
    Catalog::setRefreshRate(1000);
    QStringList names;
    for (int k = 0; k < 40; ++k) {
        const QString name =
            QString::fromLatin1(k == 39 ? "c%1.gz" : "c%1.txt").arg(k, 2, 10, QLatin1Char('0'));
        // Catalog k: k matches among 2k + 1 records.
        const QByteArray text = lines(2 * k + 1, "item ", "hit ", 2);
        // Catalogs c00.txt to c38.txt are plain text and c39.gz is gzipped; the name comes from a
        // zero-padded two-digit argument.
        f.manager().addCatalog(k == 39 ? writeGzipped(f, name, text) : f.write(name, text), true);
        names << name;
    }
    // The one-minute conversion delay holds c39.gz at 0% long enough for the timer's abort to
    // land.
    f.manager().setConversionDelay(std::chrono::minutes(1));
    // c20.txt is replaced by a folder after it was added, so it fails to open at search time.
    QDir(f.dir.path()).remove(QStringLiteral("c20.txt"));
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("c20.txt")));
    f.panel.type(QStringLiteral("hit"));
    QTimer abortButton;
    // A zero-interval timer checks on every pass of the event loop and aborts only once the status
    // bar shows c39.gz's conversion at 0%. By then every text catalog has been read.
    QObject::connect(&abortButton, &QTimer::timeout, [&] {
        if (f.status->currentMessage() == QStringLiteral("Converting c39.gz to text: 0%"))
            f.manager().abortSearch();
    });
    abortButton.start(0);

    f.search();

    QStringList catalogs, records;
    qint64 searched = 0;
    // Expected grid: each catalog k below 39, except 20, in order, with rows hit 2, hit 4 … hit
    // 2k. For example, k = 3 gives hit 2, hit 4 and hit 6 from its 7 records, and adds 7 to the
    // searched count.
    for (int k = 0; k < 39; ++k) {
        if (k == 20)
            continue;
        for (int hit = 0; hit < k; ++hit) {
            catalogs << names[k];
            records << QStringLiteral("hit %1").arg(2 * (hit + 1));
        }
        searched += 2 * k + 1;
    }
    QCOMPARE(f.gridColumn(1), catalogs);
    QCOMPARE(f.gridColumn(2), records);
    QCOMPARE(f.matches->text(), QString::number(catalogs.size()));
    QCOMPARE(f.searched->text(), QLocale().toString(searched));
    // Two messages: c20.txt's open failure first, then the abort.
    QCOMPARE(f.dialogs.messages.size(), 2);
    QCOMPARE(f.dialogs.messages[0].text.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Unable to open catalog file: 'c20.txt'"));
    QCOMPARE(f.dialogs.messages[1].text,
             QStringLiteral("Search Aborted\nResults obtained remain in the 'Results Grid'"));
    QVERIFY(!f.manager().findCatalog(QStringLiteral("c20.txt")).isSelected());
    QCOMPARE(f.status->currentMessage(), QStringLiteral("Ready"));
}

// Each row knows the line its record was found at and the catalog as it was then, through deletions;
// a row no search filled knows none.
void SearchRunTest::rowsKeepTheirCatalogLines()
{
    CatalogManagerFixture f;
    f.window.show();
    // Byte 10 ends a record, and the \r before it is not part of the record text in the grid.
    Catalog::setLineDelimiter(10);
    const QString first =
        f.write(QStringLiteral("a.txt"), "Kettles\r\nsteel kettle\r\n\r\nmug\r\nkettle, glass\r\n");
    const QString second = f.write(QStringLiteral("b.txt"), "x\n\x1a"
                                                            "kettle after the end\n");
    const QString third =
        f.write(QStringLiteral("c.txt"), "spoon\n" + QByteArray(2000, 'k') + "\nold kettle");
    f.manager().addCatalog(first, true);
    f.manager().addCatalog(second, true);
    f.manager().addCatalog(third, true);
    f.panel.type(QStringLiteral("kettle"));
    f.search();
    QCOMPARE(f.gridColumn(2), (QStringList{"Kettles", "steel kettle", "kettle, glass", "old kettle"}));

    const auto lineOf = [](int row) { return Results::origin(row) ? Results::origin(row)->line : 0; };
    QCOMPARE((QList<qint64>{lineOf(1), lineOf(2), lineOf(3), lineOf(4)}), (QList<qint64>{1, 2, 5, 3}));
    const ResultsModel::Origin origin = *Results::origin(4);
    QCOMPARE(origin.catalog.path.text(), third);
    QCOMPARE(origin.catalog.size, QFileInfo(third).size());
    // The origin keeps the catalog's size and the maximum line length in force at search time.
    QCOMPARE(origin.catalog.maxLineLength, 2048);

    Results::selectRow(2);
    Results::deleteSelected();
    QCOMPARE(f.gridColumn(2), (QStringList{"Kettles", "kettle, glass", "old kettle"}));
    // After row 2 is deleted, the rows below move up and each keeps its own line. An edited cell
    // does not change its row's line either.
    QCOMPARE((QList<qint64>{lineOf(1), lineOf(2), lineOf(3)}), (QList<qint64>{1, 5, 3}));
    QCOMPARE(Results::origin(2)->catalog.path.text(), first);
    Results::setCell(2, 2, QStringLiteral("edited"));
    QCOMPARE(lineOf(2), qint64(5));

    Results::model()->setRowCount(4);
    // A row added by setRowCount has no origin, and clearResults drops every origin.
    QVERIFY(!Results::origin(4));
    f.manager().clearResults();
    QVERIFY(!Results::origin(1));
}

void SearchRunTest::unopenableCatalogIsUntickedAndReported()
{
    CatalogManagerFixture f;
    const QString gone = f.write(QStringLiteral("gone.txt"), "kettle\n");
    f.manager().addCatalog(gone, true);
    f.manager().addCatalog(f.write(QStringLiteral("here.txt"), "kettle\n"), true);
    // The file is removed after it was added, so the failure happens at search time.
    QFile::remove(gone);
    f.panel.type(QStringLiteral("kettle"));

    f.search();

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(
        f.dialogs.messages[0].text,
        QStringLiteral("Unable to open catalog file: 'gone.txt'\nTolvane has de-selected this file in the "
                       "catalog list to avoid repeated failure"));
    QCOMPARE(f.dialogs.messages[0].title, QStringLiteral("Tolvane Desk"));
    const Catalog& catalog = f.manager().findCatalog(QStringLiteral("gone.txt"));
    QVERIFY(!catalog.isSelected());
    QVERIFY(!catalog.isOpenable());
    QCOMPARE(f.selectedItems(), QStringList{"here.txt"});
    QCOMPARE(f.gridColumn(1), QStringList{"here.txt"});
    QCOMPARE(f.status->currentMessage(), QStringLiteral("Ready"));

    // Once the file is back, the next scan opens it again.
    f.write(QStringLiteral("gone.txt"), "kettle\n");
    // The last argument also ticks the list item, so the next search includes gone.txt again.
    f.manager().setSelectedByName(QStringLiteral("gone.txt"), true, true);
    f.search();
    QVERIFY(f.manager().findCatalog(QStringLiteral("gone.txt")).isOpenable());
    QCOMPARE(f.gridColumn(1), (QStringList{"gone.txt", "here.txt"}));
}

void SearchRunTest::refusals_data()
{
    QTest::addColumn<int>("catalogs");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<ErrorKind>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The three rows are: an empty list with No to the offer to add catalogs; one catalog,
    // unticked; one catalog, ticked, with no keyword.
    QTest::newRow("empty list, No")
        << 0 << false << "x" << ErrorKind::NoCatalogs << "No catalogs to search"
        << "There are no items in the catalog listbox.\nWould you like to add a catalog "
           "to search now?";
    QTest::newRow("nothing ticked")
        << 1 << false << "x" << ErrorKind::NoCatalogsSelected << "No catalogs to search"
        << "There are no catalogs selected. \nPlease select at least one catalog to "
           "search";
    QTest::newRow("no keyword") << 1 << true << "" << ErrorKind::NoKeywords << "No keywords entered"
                                << "Please enter at least one keyword to search for";
}

void SearchRunTest::refusals()
{
    QFETCH(int, catalogs);
    QFETCH(bool, ticked);
    QFETCH(QString, keyword);
    QFETCH(ErrorKind, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);

    CatalogManagerFixture f;
    if (catalogs)
        f.manager().addCatalog(f.write(QStringLiteral("a.txt"), "x\n"), ticked);
    // A second text goes to the second keyword box. Its history must stay empty, which shows the
    // refusal came before any history was updated.
    f.panel.type(keyword, QStringLiteral("history stays"));
    f.dialogs.answerMessage(MessageAnswer::No);
    // A refusal throws a TolvaneException carrying its kind; a search that returns instead fails
    // the test.
    try {
        f.search();
        QFAIL("the search must be refused");
    } catch (const TolvaneException& e) {
        QCOMPARE(e.kind, kind);
    }
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].title, title);
    QCOMPARE(f.dialogs.messages[0].text, text);
    QCOMPARE(f.dialogs.messages[0].icon, MessageIcon::Information);
    // Answering No to the offer to add catalogs means no open dialog is shown.
    QVERIFY(f.dialogs.openRequests.isEmpty());
    QCOMPARE(f.panel.boxes[1]->count(), 0); // refused before the history was touched
    QCOMPARE(f.status->currentMessage(), QString());
}

void SearchRunTest::noCatalogsYesAddsThemTicked()
{
    CatalogManagerFixture f;
    f.panel.type(QStringLiteral("x"));
    f.dialogs.answerMessage(MessageAnswer::Yes);
    f.dialogs.answerOpen(
        {f.write(QStringLiteral("one.txt"), "x\n"), f.write(QStringLiteral("two.txt"), "x\n")});
    // Yes opens the dialog and both files are added ticked, but the search itself still throws.
    QVERIFY_THROWS_EXCEPTION(TolvaneException, f.search());
    QCOMPARE(f.selectedItems(), (QStringList{"one.txt", "two.txt"}));
    QCOMPARE(Results::rowCount(), 1); // still no search until Search is clicked again
    f.search();
    // rowCount is one more than the matches (it is 1 with none), so 3 means the two catalogs' two
    // matches.
    QCOMPARE(Results::rowCount(), 3);
}

void SearchRunTest::invalidKeywordKeepsEarlierResults()
{
    CatalogManagerFixture f;
    f.manager().addCatalog(f.write(QStringLiteral("a.txt"), "pump\n"), true);
    f.panel.type(QStringLiteral("pump"));
    f.search();
    QCOMPARE(Results::rowCount(), 2);
    f.panel.type(QStringLiteral("pump\\"));
    // A trailing backslash makes the keyword invalid. The search throws, the grid keeps its two
    // rows, and the keyword still enters the history.
    QVERIFY_THROWS_EXCEPTION(TolvaneException, f.search());
    QCOMPARE(Results::rowCount(), 2);
    QCOMPARE(f.panel.boxes[0]->itemText(0), QStringLiteral("pump\\"));
}

// Abort while the second of three catalogs is converted: the first one's rows, count and time stay,
// the second and third add nothing.
void SearchRunTest::abortKeepsFinishedCatalogs()
{
    CatalogManagerFixture f;
    Catalog::setRefreshRate(1000);
    // 1.txt has 3 hits among 3000 records, 2.gz has 50 among 5000, and 3.txt is all hits.
    f.manager().addCatalog(f.write(QStringLiteral("1.txt"), lines(3000, "item ", "hit ", 1000)), true);
    f.manager().addCatalog(writeGzipped(f, QStringLiteral("2.gz"), lines(5000, "item ", "hit ", 100)), true);
    f.manager().addCatalog(f.write(QStringLiteral("3.txt"), lines(3000, "hit ")), true);
    f.manager().setConversionDelay(std::chrono::minutes(1));
    f.panel.type(QStringLiteral("hit"));

    QVERIFY(f.manager().search());
    // The first catalog's rows are in the grid while the second is still being converted.
    QTRY_COMPARE(f.status->currentMessage(), QStringLiteral("Converting 2.gz to text: 0%"));
    QCOMPARE(f.gridColumn(1), (QStringList{"1.txt", "1.txt", "1.txt"}));
    f.manager().abortSearch();
    f.waitForRun();

    QCOMPARE(f.gridColumn(1), (QStringList{"1.txt", "1.txt", "1.txt"}));
    QCOMPARE(f.matches->text(), QStringLiteral("3"));
    // Only 1.txt's 3,000 records count; 2.gz and 3.txt add nothing.
    QCOMPARE(f.searched->text(), QStringLiteral("3,000"));
    QCOMPARE(f.manager().elapsedText(), f.time->text());
    QCOMPARE(f.status->currentMessage(), QStringLiteral("Ready"));
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral("Search Aborted\nResults obtained remain in the 'Results Grid'"));
    // The abort leaves 2.gz ticked, unlike an open failure.
    QVERIFY(f.manager().findCatalog(QStringLiteral("2.gz")).isSelected());
    QVERIFY(f.list->isEnabled());
}

void SearchRunTest::abortBetweenRefreshPoints()
{
    CatalogManagerFixture f;
    // Far fewer records than the refresh rate, each one long to test: a synonym that ends at the
    // expression limits on every record.
    f.manager().addCatalog(f.write(QStringLiteral("slow.txt"), (QByteArray(2000, 'a') + '\n').repeated(20)),
                           true);
    // The synonym replaces "kettle" in the expression tested against each all-'a' record.
    KeywordManager::synonyms()["kettle"] = "(a|aa)+\\d";
    f.panel.type(QStringLiteral("kettle"));

    QVERIFY(f.manager().search());
    f.manager().abortSearch();
    f.waitForRun();

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral("Search Aborted\nResults obtained remain in the 'Results Grid'"));
    // The aborted catalog adds nothing.
    QCOMPARE(f.searched->text(), QStringLiteral("0"));
    // A row count of 1 is the empty grid.
    QCOMPARE(Results::rowCount(), 1);
}

void SearchRunTest::readErrorIsReported()
{
    // A file whose first read fails with EIO: the memory of the process at address 0.
    if (!QFileInfo(QStringLiteral("/proc/self/mem")).isFile())
        QSKIP("no /proc/self/mem here");
    CatalogManagerFixture f;
    f.manager().addCatalog(f.write(QStringLiteral("a.txt"), "kettle\n"), true);
    const QString path = f.write(QStringLiteral("mem.txt"), "kettle\n");
    f.manager().addCatalog(path, true);
    QFile::remove(path);
    // After being added, the catalog's file is swapped for a symbolic link to /proc/self/mem.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    f.panel.type(QStringLiteral("kettle"));

    f.search();

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral(
                 "A read error (Input/output error) stopped the search of the file 'mem.txt' after record "
                 "number 0.\nThe rest of the file was not searched; the matches found before the error "
                 "remain in the 'Results Grid'."));
    QCOMPARE(f.dialogs.messages[0].icon, MessageIcon::Warning);
    // The search goes on with the other catalogs, and the one that failed stays ticked.
    QCOMPARE(f.gridColumn(1), QStringList{"a.txt"});
    QVERIFY(f.manager().findCatalog(QStringLiteral("mem.txt")).isSelected());
}

void SearchRunTest::overLongLineWarning()
{
    CatalogManagerFixture f;
    Catalog::setMaxLineLength(1000);
    QByteArray content;
    for (int i = 1; i <= 10; ++i)
        content += (i == 5 || i == 9 ? QByteArray(1500, 'x') : QByteArray("short")) + '\n';
    f.manager().addCatalog(f.write(QStringLiteral("long.txt"), content), true);
    f.panel.type(QStringLiteral("x"));
    f.search();
    QCOMPARE(f.gridColumn(2), (QStringList{QString(999, QLatin1Char('x')), QString(999, QLatin1Char('x'))}));
    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral(
                 "The number of characters in line number 9 of the file 'long.txt'\nexceeded the 'Maximum "
                 "Line Length' option.\nUse the menu 'Tools | Options' to change this value to a larger "
                 "number"));
}

void SearchRunTest::clearResultsResetsCounts()
{
    CatalogManagerFixture f;
    f.manager().addCatalog(f.write(QStringLiteral("a.txt"), "pump\n"), true);
    f.panel.type(QStringLiteral("pump"));
    f.search();
    f.manager().clearResults();
    // Clearing leaves only the empty grid's one row and resets every count label to "0".
    QCOMPARE(Results::rowCount(), 1);
    QCOMPARE(f.manager().masterResults().count(), 0);
    for (QLabel* label : {f.matches, f.searched, f.time})
        QCOMPARE(label->text(), QStringLiteral("0"));
    // The Edit menu stays open to Undo Clear, which brings back the row, the results and the counts.
    QVERIFY(f.edit->isEnabled());
    // Undo restores the row, the master results and both counts.
    Results::undoStack()->undo();
    QCOMPARE(Results::rowCount(), 2);
    QCOMPARE(f.manager().masterResults().count(), 1);
    QCOMPARE(f.matches->text(), QStringLiteral("1"));
    QCOMPARE(f.searched->text(), QStringLiteral("1"));
    // Clear of an empty grid leaves the history alone.
    Results::undoStack()->redo();
    f.manager().clearResults();
    QCOMPARE(Results::undoStack()->count(), 1);
}

void SearchRunTest::oddCatalogs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("records");
    QTest::addColumn<int>("matches");
    QTest::addColumn<QString>("message"); // start of the one message expected, empty: none
    QTest::newRow("empty file") << "empty" << qint64(0) << 0 << "";
    QTest::newRow("replaced by a folder")
        << "folder" << qint64(0) << 0 << "Unable to open catalog file: 'odd.txt'";
    QTest::newRow("one record of 100 MB")
        << "huge" << qint64(3) << 2 << "The number of characters in line number 2 ";
    QTest::newRow("NUL bytes and invalid UTF-8") << "binary" << qint64(2) << 1 << "";
}

void SearchRunTest::oddCatalogs()
{
    QFETCH(QString, kind);
    QFETCH(qint64, records);
    QFETCH(int, matches);
    QFETCH(QString, message);
    CatalogManagerFixture f;
    // The catalog is added while its file is a placeholder, then changed according to the row's
    // kind so that the search meets it.
    const QString path = f.write(QStringLiteral("odd.txt"), "placeholder\n");
    f.manager().addCatalog(path, true);
    QFile::remove(path);
    if (kind == QLatin1String("empty")) {
        f.write(QStringLiteral("odd.txt"), QByteArray());
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("huge")) {
        // The keyword within the kept part matches; the one past the cut is never seen.
        QByteArray huge = "head " + QByteArray(100 * 1024 * 1024, 'x') + " kettle tail";
        f.write(QStringLiteral("odd.txt"), "kettle 1\n" + huge + "\nkettle 3");
    } else {
        // Twenty bytes make two records holding zero bytes and bytes that are not valid UTF-8;
        // only the first contains kettle.
        f.write(QStringLiteral("odd.txt"), QByteArray("\x00\xff\xfe kettle \x00\n\x80\x00 cup\n", 20));
    }
    f.panel.type(QStringLiteral("kettle"));
    f.search();

    // Records counted: 0 for the empty file and for the folder, 3 for the huge file, 2 for the
    // binary one.
    QCOMPARE(f.manager().totalRecords(), records);
    QCOMPARE(f.manager().masterResults().count(), qsizetype(matches));
    QCOMPARE(f.dialogs.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QVERIFY(f.dialogs.messages[0].text.startsWith(message));
    if (kind == QLatin1String("huge"))
        QCOMPARE(Results::cell(2, 2), QStringLiteral("kettle 3"));
    if (kind == QLatin1String("binary"))
        QCOMPARE(f.manager().masterResults().getLines().at(0),
                 QByteArrayView("\x00\xff\xfe kettle \x00", 12));
    QCOMPARE(f.status->currentMessage(), QStringLiteral("Ready"));
}

void SearchRunTest::irregularCatalogIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("what");
    QTest::newRow("named pipe") << "fifo"
                                << "a named pipe";
    QTest::newRow("device") << "/dev/null"
                            << "a device";
    QTest::newRow("socket") << "socket"
                            << "a socket";
}

void SearchRunTest::irregularCatalogIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, what);
    CatalogManagerFixture f;
    const QString path = f.write(QStringLiteral("odd.txt"), "kettle\n");
    f.manager().addCatalog(path, true);
    f.manager().addCatalog(f.write(QStringLiteral("plain.txt"), "kettle\n"), true);
    QFile::remove(path);
    const IrregularFile odd(kind, path);
    // The catalog's path is re-created as the row's kind of irregular file, and the test stops if
    // that could not be done.
    QVERIFY(odd.made());
    f.panel.type(QStringLiteral("kettle"));

    f.search();

    QCOMPARE(f.dialogs.messages.size(), 1);
    QCOMPARE(f.dialogs.messages[0].text,
             QStringLiteral(
                 "Unable to open catalog file: 'odd.txt'\nIt is %1, not a regular file, so it cannot be "
                 "searched.\nTolvane has de-selected this file in the catalog list to avoid repeated "
                 "failure")
                 .arg(what));
    const Catalog& catalog = f.manager().findCatalog(QStringLiteral("odd.txt"));
    QVERIFY(!catalog.isSelected());
    QVERIFY(!catalog.isOpenable());
    QCOMPARE(f.selectedItems(), QStringList{"plain.txt"});
    QCOMPARE(f.gridColumn(1), QStringList{"plain.txt"});
}

void SearchRunTest::scanOptionBounds_data()
{
    QTest::addColumn<bool>("lineLength");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("accepted");
    // Both options are tried on each side of each bound: 999 and 32768 are refused, 1000 and 32767
    // are accepted.
    for (bool lineLength : {true, false}) {
        const char* option = lineLength ? "line length " : "refresh rate ";
        QTest::addRow("%s999", option) << lineLength << 999 << false;
        QTest::addRow("%s1000", option) << lineLength << 1000 << true;
        QTest::addRow("%s32767", option) << lineLength << 32767 << true;
        QTest::addRow("%s32768", option) << lineLength << 32768 << false;
    }
}

void SearchRunTest::scanOptionBounds()
{
    QFETCH(bool, lineLength);
    QFETCH(int, value);
    QFETCH(bool, accepted);
    const int before = lineLength ? Catalog::maxLineLength() : Catalog::refreshRate();
    try {
        // A refused value throws OptionsExceededException, whose what() names the option, and the
        // previous value stays in force.
        lineLength ? Catalog::setMaxLineLength(value) : Catalog::setRefreshRate(value);
        QVERIFY(accepted);
        QCOMPARE(lineLength ? Catalog::maxLineLength() : Catalog::refreshRate(), value);
    } catch (const OptionsExceededException& e) {
        QVERIFY(!accepted);
        QCOMPARE(QString::fromLatin1(e.what()),
                 lineLength ? QStringLiteral("nLineMaxSize") : QStringLiteral("nRefreshRate"));
        QCOMPARE(lineLength ? Catalog::maxLineLength() : Catalog::refreshRate(), before);
    }
}

void SearchRunTest::untestableRecordsBlameSynonymsOnlyWhenThereAreSome_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QByteArray>("synonyms");
    QTest::addColumn<QString>("message");
    const QString untestable =
        QStringLiteral("2 record(s) of the file 'long.txt' could not be tested against the "
                       "keywords: the expression needs too much work on them%1.\nThey "
                       "were counted as not matching. The first is line number 2.");
    // %1 adds the synonym note only in the row that has a synonym; the other rows expect no
    // message at all.
    QTest::newRow("a synonym") << QStringLiteral("kettle") << QByteArray("(a|aa)+\\d")
                               << untestable.arg(QStringLiteral(" (a synonym may be the cause)"));
    // Escapes of the expression's own and wildcards: decided in one pass over the record.
    QTest::newRow("a backslash typed in the keyword")
        << QStringLiteral("\\w*\\w*\\w*\\w*\\w*\\d") << QByteArray() << QString();
    QTest::newRow("keyword wildcards are always decided")
        << QStringLiteral("a*a*a*a*c") << QByteArray() << QString();
}

void SearchRunTest::untestableRecordsBlameSynonymsOnlyWhenThereAreSome()
{
    QFETCH(QString, keyword);
    QFETCH(QByteArray, synonyms);
    QFETCH(QString, message);
    CatalogManagerFixture f;
    // At the 32767 limit the 32000-character records are kept whole.
    Catalog::setMaxLineLength(32767);
    if (!synonyms.isEmpty())
        KeywordManager::synonyms()[keyword.toUtf8()] = synonyms;
    const QByteArray as(32000, 'a');
    f.manager().addCatalog(f.write(QStringLiteral("long.txt"), "short\n" + as + "\nshort\n" + as + "\n"),
                           true);
    f.panel.type(keyword);
    f.search();
    // The synonyms are cleared before the comparisons, since a failing QCOMPARE returns at once
    // and would otherwise leave them to the next row.
    KeywordManager::synonyms().clear();
    QCOMPARE(f.dialogs.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(f.dialogs.messages[0].text, message);
}

void SearchRunTest::priceRangeKeepsPricesInRange()
{
    CatalogManagerFixture f;
    f.manager().addCatalog(f.write(QStringLiteral("p.txt"),
                                   "kettle $5.00\nkettle $10.00\nkettle\n"
                                   "teapot $20.00\nkettle 1,050.00\nkettle $50.00\n"),
                           true);
    f.panel.type(QStringLiteral("kettle"));
    f.panel.priceBoxes[0]->setEditText(QStringLiteral("10"));
    f.panel.priceBoxes[1]->setEditText(QStringLiteral("1,050"));

    QVERIFY(f.search());

    // The range 10 to 1,050 includes both ends. "kettle $5.00" is below it, the "kettle" line has
    // no price, and the teapot line has no keyword. All 6 records are still counted as searched.
    QCOMPARE(f.gridColumn(2), (QStringList{"kettle $10.00", "kettle 1,050.00", "kettle $50.00"}));
    QCOMPARE(f.searched->text(), QStringLiteral("6"));
    QCOMPARE(f.manager().masterResults().searchInfo.describe(), QStringLiteral("'kettle' [] "));
    QCOMPARE(f.manager().masterResults().searchInfo.describePriceRange(),
             QStringLiteral("{Price: 10 to 1,050}"));
    // Each bound enters its own box's history.
    QCOMPARE(f.panel.priceBoxes[0]->itemText(0), QStringLiteral("10"));
    QCOMPARE(f.panel.priceBoxes[1]->itemText(0), QStringLiteral("1,050"));

    // Emptied boxes: every keyword match again.
    f.panel.priceBoxes[0]->setEditText(QString());
    f.panel.priceBoxes[1]->setEditText(QString());
    QVERIFY(f.search());
    // With the boxes emptied, the five kettle lines match again, the unpriced one included.
    QCOMPARE(f.gridColumn(2).size(), 5);
    QCOMPARE(f.manager().masterResults().searchInfo.describe(), QStringLiteral("'kettle' [] "));
}

void SearchRunTest::priceRangeRefusedBeforeTheSearch_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");

    QTest::newRow("lower bound") << "abc"
                                 << ""
                                 << "'abc' in the Price from box is not a price";
    QTest::newRow("upper bound") << ""
                                 << "1..2"
                                 << "'1..2' in the Price to box is not a price";
    QTest::newRow("separators not in threes") << "1,2,3"
                                              << ""
                                              << "'1,2,3' in the Price from box is not a price";
    QTest::newRow("from above to") << "9"
                                   << "8"
                                   << "The lower price in the Price from box (9) is above";
}

// A bound that cannot be read stops the search before it starts: the earlier results, the counts and
// the histories stay as they were.
void SearchRunTest::priceRangeRefusedBeforeTheSearch()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);

    CatalogManagerFixture f;
    f.manager().addCatalog(f.write(QStringLiteral("p.txt"), "kettle $5.00\nmug $1.00\n"), true);
    f.panel.type(QStringLiteral("kettle"));
    QVERIFY(f.search());
    f.panel.type(QStringLiteral("mug"));
    f.panel.priceBoxes[0]->setEditText(from);
    f.panel.priceBoxes[1]->setEditText(to);

    // Here a refused search makes f.search() return false rather than throw.
    QVERIFY(!f.search());

    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY2(f.dialogs.messages[0].text.startsWith(message), qPrintable(f.dialogs.messages[0].text));
    QCOMPARE(f.gridColumn(2), QStringList{"kettle $5.00"});
    QCOMPARE(f.panel.boxes[0]->itemText(0), QStringLiteral("kettle"));
    // Nothing was added to either price history, and "kettle" is still on top of the keyword
    // history.
    QCOMPARE(f.panel.priceBoxes[0]->count() + f.panel.priceBoxes[1]->count(), 0);
}

// A catalog searched once gets its index in the background; the next search reads through it and
// fills the grid, the counts and the catalogs' lines exactly as the first.
void SearchRunTest::repeatedSearchGoesThroughTheIndex()
{
    CatalogManagerFixture f;
    IndexLayout layout;
    layout.blockSize = 512;
    layout.bucketBits = 10;
    // With the smallest catalog size at 0, even this file can be indexed, and the small blocks and
    // buckets keep the index small. 50,000,000 ns is 50 ms of settling, which the 60 ms wait below
    // covers.
    Catalog::setIndexTuning(0, 50'000'000, layout);
    // 20000 records with a hit on every 997th line give 20 hits, the last at 19940.
    f.manager().addCatalog(f.write(QStringLiteral("big.txt"), lines(20000, "item ", "hit ", 997)), true);
    QTest::qWait(60); // its times settle, so it may be indexed
    f.panel.type(QStringLiteral("hit"));
    f.search();
    const Catalog& catalog = f.manager().findCatalog(QStringLiteral("big.txt"));
    // The first search reads the file itself. The index is built afterwards, in the background,
    // and waitForIndexBuilds lets it finish before the second search.
    QVERIFY(!catalog.searchedThroughIndex());
    const QStringList records = f.gridColumn(2);
    const QString matches = f.matches->text();
    const QString searched = f.searched->text();
    QCOMPARE(records.size(), 20);
    Catalog::waitForIndexBuilds();

    f.search();
    QVERIFY(catalog.searchedThroughIndex());
    QCOMPARE(f.gridColumn(2), records);
    QCOMPARE(f.matches->text(), matches);
    QCOMPARE(f.searched->text(), searched);
}

QTEST_MAIN(SearchRunTest)
#include "tst_searchrun.moc"
