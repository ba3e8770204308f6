// Workbooks, compressed and zipped catalogs in the window's search: added without the binary
// question, converted with the run's feedback, their matches in the grid like any catalog's, a
// damaged one unticked and reported like an unopenable catalog. Fixtures by outside writers.
#include "catalogkinds.h"
#include "catalogmanagerfixture.h"
#include "conversioncache.h"
#include "convertedcatalog.h"
#include "results.h"
#include "tolvaneexception.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Runs a command line through /bin/sh -c in the given folder. It returns true only when the
// command finishes within 120 seconds, exits normally and returns code 0, so a missing tool or a
// timeout fails the calling QVERIFY before any fixture is used.
bool shell(const QString& line, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Runs the outside catalog writer under the Python interpreter the build names, asking it for an
// xlsx workbook at folder/name. It returns that path when the writer exits with code 0 within 120
// seconds, otherwise an empty string, which callers check with isEmpty.
QString writeWorkbook(const QString& folder, const QString& name)
{
    const QString path = folder + u'/' + name;
    QProcess process;
    process.start(QStringLiteral(TOLVANE_PYTHON3),
                  {QStringLiteral(TOLVANE_CATALOG_WRITER), QStringLiteral("xlsx"), path});
    return process.waitForFinished(120000) && process.exitCode() == 0 ? path : QString();
}

// Lists the .txt files directly inside the conversion cache folder. Tests compare these lists to
// tell whether a search wrote new texts, reused old ones or left none.
QStringList cachedTexts()
{
    return QDir(ConversionCache::folder()).entryList({QStringLiteral("*.txt")}, QDir::Files);
}

} // namespace

class TestCatalogKindSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void addDialogOffersEveryKind();
    void workbookAndArchiveSearchedLikeText();
    void damagedCatalogUntickedAndReported();
    void abortStopsTheConversion();
};

void TestCatalogKindSearch::initTestCase()
{
    // Set once before any test, so that standard locations resolve to Qt's test-mode paths instead
    // of the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestCatalogKindSearch::init()
{
    // Emptying the cache before each test means every cachedTexts() count reflects that test's own
    // searches only.
    QDir(ConversionCache::folder()).removeRecursively();
}

void TestCatalogKindSearch::addDialogOffersEveryKind()
{
    CatalogManagerFixture f;
    // The dialog returns no files, so nothing is added and only the request, with its filter, is
    // recorded.
    f.dialogs.answerOpen({});
    f.manager().addFromDialog();
    QCOMPARE(f.dialogs.openRequests.size(), 1);
    const QString filter = f.dialogs.openRequests[0].filter;
    QVERIFY2(filter.startsWith(QStringLiteral("Catalogs (")) &&
                 filter.endsWith(QStringLiteral(";;All files (*)")),
             qPrintable(filter));
    // The patterns are the text between the first '(' and the next ')', split on spaces, so
    // "Catalogs (*.txt *.csv ...)" yields "*.txt". Each listed pattern must be among them; order
    // and extra patterns are not checked.
    for (const char* extension : {"*.txt", "*.csv", "*.xlsx", "*.xlsm", "*.xls", "*.ods", "*.pdf", "*.zip",
                                  "*.gz", "*.xz", "*.zst", "*.bz2"})
        QVERIFY2(
            filter.section(u'(', 1, 1).section(u')', 0, 0).split(u' ').contains(QLatin1String(extension)),
            extension);
}

void TestCatalogKindSearch::workbookAndArchiveSearchedLikeText()
{
    CatalogManagerFixture f;
    f.window.show();
    // a.txt and the workbook are zipped together, and a.txt is also gzipped alone. The three
    // catalogs are therefore a workbook, an archive holding a text and a workbook, and a
    // compressed text.
    const QString book = writeWorkbook(f.dir.path(), QStringLiteral("book.xlsx"));
    QVERIFY(!book.isEmpty());
    f.write(QStringLiteral("a.txt"), "alpha kettle\nspoon\nbeta kettle\n");
    QVERIFY(
        shell(QStringLiteral("zip -q archive.zip a.txt book.xlsx && gzip -c a.txt > list.gz"), f.dir.path()));
    // Binary by nature, known by their content: no likely-binary question.
    f.manager().addCatalog(book, true);
    f.manager().addCatalog(f.dir.filePath(QStringLiteral("archive.zip")), true);
    f.manager().addCatalog(f.dir.filePath(QStringLiteral("list.gz")), true);
    QCOMPARE(f.dialogs.messages.size(), 0);
    // catalogOrder puts archive.zip, book.xlsx and list.gz in that order, which differs from the
    // order they were added.
    QCOMPARE(f.catalogOrder(), (QStringList{"archive.zip", "book.xlsx", "list.gz"}));

    f.panel.type(QStringLiteral("kettle"));
    QVERIFY(f.search());
    QCOMPARE(f.dialogs.messages.size(), 0);
    // Archive members are named archive.zip/<member>. Each of the four texts, the archive's two
    // members, the workbook and the gzip, gives two matches, so there are eight rows.
    QCOMPARE(f.gridColumn(1),
             (QStringList{"archive.zip/a.txt", "archive.zip/a.txt", "archive.zip/book.xlsx",
                          "archive.zip/book.xlsx", "book.xlsx", "book.xlsx", "list.gz", "list.gz"}));
    // A workbook row arrives as its cells joined by tabs, as the converted text holds them.
    QCOMPARE(f.gridColumn(2), (QStringList{"alpha kettle", "beta kettle", "Steel kettle\t24.50\t2024-03-01",
                                           "café ☕ kettle\t-$3.5", "Steel kettle\t24.50\t2024-03-01",
                                           "café ☕ kettle\t-$3.5", "alpha kettle", "beta kettle"}));
    QCOMPARE(f.status->currentMessage(), QStringLiteral("Ready"));
    // The total counts the converted texts' records: 3 for each copy of a.txt and 9 for each copy
    // of the workbook.
    QCOMPARE(f.manager().totalRecords(), qint64(3 + 9 + 9 + 3));
    // A row's origin is its line in the catalog's text, where the viewer finds it and its sheet.
    const ResultsModel::Origin origin = *Results::origin(6);
    // Row 6 is the standalone book.xlsx's second match. Its line, 6, is the line in the converted
    // text, and the sections map it back to sheet Kettles, row 6.
    QCOMPARE(origin.line, qint64(6));
    // The origin names the converted text file, not the workbook; ofTextFile finds the source that
    // text was made from.
    const std::optional<ConvertedCatalog> converted = ConvertedCatalog::ofTextFile(origin.catalog.path);
    QVERIFY(converted);
    QCOMPARE(converted->source.path, book);
    QCOMPARE(converted->sections.describe(origin.line), QStringLiteral("sheet Kettles, row 6"));

    // Searched again, the texts in the cache are reused as they are.
    const QStringList texts = cachedTexts();
    QCOMPARE(texts.size(), 3);
    QVERIFY(f.search());
    // The second search must leave the same three cache names, so nothing was converted anew, and
    // it must still fill eight rows.
    QCOMPARE(cachedTexts(), texts);
    QCOMPARE(f.gridColumn(1).size(), 8);
}

void TestCatalogKindSearch::damagedCatalogUntickedAndReported()
{
    CatalogManagerFixture f;
    const QString book = writeWorkbook(f.dir.path(), QStringLiteral("good.xlsx"));
    QVERIFY(!book.isEmpty());
    // The first 2000 bytes of a good workbook make bad.xlsx a cut-off zip: opening it fails, while
    // good.xlsx beside it still searches.
    QVERIFY(shell(QStringLiteral("head -c 2000 good.xlsx > bad.xlsx"), f.dir.path()));
    f.manager().addCatalog(f.dir.filePath(QStringLiteral("bad.xlsx")), true);
    f.manager().addCatalog(book, true);
    f.panel.type(QStringLiteral("kettle"));
    QVERIFY(f.search());

    // The damage arrives as a single message shaped like an unopenable catalog's message, with the
    // zip reader's reason in the middle. That is why only its start and end are fixed.
    QCOMPARE(f.dialogs.messages.size(), 1);
    const QString text = f.dialogs.messages[0].text;
    QVERIFY2(
        text.startsWith(QStringLiteral("Unable to open catalog file: 'bad.xlsx'\nThe zip file is damaged or "
                                       "truncated: ")) &&
            text.endsWith(QStringLiteral(".\nTolvane has de-selected this file in the catalog list to avoid "
                                         "repeated failure")),
        qPrintable(text));
    const Catalog& bad = f.manager().findCatalog(QStringLiteral("bad.xlsx"));
    // bad.xlsx stays in the list, unticked and marked unopenable, so the search went on with
    // good.xlsx alone.
    QVERIFY(!bad.isSelected());
    QVERIFY(!bad.isOpenable());
    QCOMPARE(f.selectedItems(), QStringList{"good.xlsx"});
    QCOMPARE(f.gridColumn(1), (QStringList{"good.xlsx", "good.xlsx"}));
}

void TestCatalogKindSearch::abortStopsTheConversion()
{
    CatalogManagerFixture f;
    // A long compressed text, so its conversion still has progress to report when the abort is
    // requested.
    QVERIFY(shell(QStringLiteral("seq 1 3000000 | sed 's/$/ kettle/' | gzip -1 > long.gz"), f.dir.path()));
    f.manager().addCatalog(f.dir.filePath(QStringLiteral("long.gz")), true);
    f.panel.type(QStringLiteral("kettle"));
    // Abort pressed as the conversion begins: it is taken at its first progress report.
    QVERIFY(f.manager().search());
    // manager().search() returns while the run goes on, so the abort is requested before the
    // conversion can end; waitForRun then lets the run finish.
    f.manager().abortSearch();
    f.waitForRun();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.messages[0].text.startsWith(QStringLiteral("Search Aborted")));
    // An abort is not treated as a failure: the catalog stays ticked, no half-made text is left in
    // the cache, and the progress bar returns to zero.
    QVERIFY(f.manager().findCatalog(QStringLiteral("long.gz")).isSelected());
    QCOMPARE(cachedTexts(), QStringList());
    QCOMPARE(f.progress->value(), 0);
}

QTEST_MAIN(TestCatalogKindSearch)
#include "tst_catalogkindsearch.moc"
