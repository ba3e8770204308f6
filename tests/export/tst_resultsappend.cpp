/*
 * Tests ResultsFile::append on CSV and HTML files: each test writes an old file into one temporary
 * folder, appends results from troublesomeResults, GeneratedTable or a small model, and checks the
 * raw bytes before handing them to an outside reader. CSV checks cut the added part out and read
 * it as a file of its own; HTML checks read the whole page, so old and new tables are one sheet.
 * Refusals must leave the old bytes as they were, and a save into a read-only folder is set
 * against an append there that must succeed.
 */
#include "generatedtable.h"
#include "outsidereader.h"
#include "recordlists.h"
#include "resultsfile.h"
#include "resultsfixtures.h"
#include "resultsmodel.h"
#include "resultstable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Results appended to CSV files and HTML pages, read back by outside readers: where the rows go,
// in which characters, and which files are refused.
class TestResultsAppend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void appendCsv_data();
    void appendCsv();
    void appendHtml_data();
    void appendHtml();
    void appendRefusesOtherFormats();
    void appendRefusesForeignContent_data();
    void appendRefusesForeignContent();
    void appendHtmlInDeclaredCharset_data();
    void appendHtmlInDeclaredCharset();
    void readOnlyFolder();

private:
    QTemporaryDir m_dir;
};

void TestResultsAppend::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestResultsAppend::appendCsv_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("joint");
    // joint is what append must put between the old bytes and the new rows: nothing after an ended
    // last line, a CRLF after an unended one.
    QTest::newRow("old file ends its last line") << QByteArray("a,b,c\r\n1,x.txt,old\r\n") << QByteArray();
    QTest::newRow("old last line has no line end")
        << QByteArray("a,b,c\r\n1,x.txt,old") << QByteArray("\r\n");
    QTest::newRow("empty old file") << QByteArray() << QByteArray();
    QTest::newRow("old file starts with the byte-order mark")
        << QByteArray("\xEF\xBB\xBF#,Catalog,Record\r\n1,x.txt,old\r\n") << QByteArray();
    // The mark alone is not an empty file, yet the new rows must follow it with no second mark and
    // no joint.
    QTest::newRow("old file is the byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << QByteArray();
}

void TestResultsAppend::appendCsv()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, joint);
    const QString path = m_dir.filePath(QStringLiteral("append.csv"));
    writeFile(path, old);
    const std::unique_ptr<ResultsModel> model = troublesomeResults();
    QString error;
    QVERIFY2(ResultsFile::append(path, ResultsFormat::Csv, ResultsTable(*model, ResultsTable::allColumns()),
                                 &error),
             qPrintable(error));
    const QByteArray content = readAll(path);
    // The old bytes stay exactly as they were, with the joint right after them and the new rows
    // next.
    QVERIFY(content.startsWith(old + joint));
    // Rows added to a file never carry the byte-order mark into its middle; an empty file starts
    // with it as a new one does.
    QCOMPARE(content.indexOf("\xEF\xBB\xBF", 1), -1);
    // An empty file gains the mark as a new one would; otherwise the file starts with it only if
    // the old bytes did.
    QCOMPARE(content.startsWith("\xEF\xBB\xBF"), old.isEmpty() || old.startsWith("\xEF\xBB\xBF"));

    const QString added = m_dir.filePath(QStringLiteral("added.csv"));
    // Cutting off old bytes and joint leaves the added part, which must read alone as a whole CSV:
    // captions first, then each cell as the grid shows it, with no info row.
    writeFile(added, content.mid(old.size() + joint.size()));
    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("csv"), added);
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(u'\n')));
    QCOMPARE(read.sheets.value(0).rows, shownRows(*model, ResultsTable::allColumns(), {}));
}

void TestResultsAppend::appendHtml_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // complete marks pages the outside reader must read with no problems; for the others only a
    // read failure is checked.
    QTest::addColumn<bool>("complete");
    // before and after split the old page where the new tables must go; the capital "</BODY>"
    // expects the end tag to be found whatever its case.
    QTest::newRow("page with a body")
        << QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Prices</title>\n</head>\n<body>\n<p>Old prices</p>\n")
        << QByteArray("</BODY>\n</html>\n") << true;
    // With no body the tables go at the very end, so after is empty.
    QTest::newRow("fragment without a body") << QByteArray("<p>Old prices</p>\n") << QByteArray() << false;
    // The last "</body>" lies in a comment, so the tables must go before the earlier, real one.
    QTest::newRow("last </body> inside a comment")
        << QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Prices</title>\n</head>\n<body>\n<p>Old prices</p>\n")
        << QByteArray("</body>\n<!-- the old footer: </body> -->\n</html>\n") << true;
    QTest::newRow("</body> inside a script")
        << QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Prices</title>\n</head>\n<body>\n<p>Old prices</p>\n")
        << QByteArray("</body>\n<script>let s = \"</body>\";</script>\n</html>\n") << false;
    QTest::newRow("page without </body>")
        << QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Prices</title>\n</head>\n<p>Old prices</p>\n")
        << QByteArray("</html>\n<!-- end -->\n") << false;
}

void TestResultsAppend::appendHtml()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, complete);
    const QString path = m_dir.filePath(QStringLiteral("append.html"));
    writeFile(path, before + after);
    const std::unique_ptr<ResultsModel> model = troublesomeResults();
    QString error;
    // Two appends: the second table must land after the first and before the same end, so the page
    // holds two tables in a row.
    for (int times = 0; times < 2; ++times) {
        QVERIFY2(ResultsFile::append(path, ResultsFormat::Html,
                                     ResultsTable(*model, ResultsTable::allColumns()), &error),
                 qPrintable(error));
    }
    const QByteArray content = readAll(path);
    QVERIFY(content.startsWith(before + "<table"));
    QVERIFY(content.endsWith("</table>\n" + after));

    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("html"), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    if (complete)
        QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(u'\n')));
    const Rows once = shownRows(*model, ResultsTable::allColumns(), {});
    // Both tables read as one sheet, the caption row and cells coming twice.
    QCOMPARE(read.sheets.value(0).rows, once + once);
}

void TestResultsAppend::appendRefusesOtherFormats()
{
    const QString path = m_dir.filePath(QStringLiteral("refused.xls"));
    writeFile(path, "old");
    QString error;
    // An XLS append must fail with a message and leave the file's bytes untouched.
    QVERIFY(!ResultsFile::append(path, ResultsFormat::Xls, GeneratedTable(3), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(path), QByteArray("old"));
}

void TestResultsAppend::readOnlyFolder()
{
    if (::geteuid() == 0)
        QSKIP("the superuser writes into read-only folders");
    const QString folder = m_dir.filePath(QStringLiteral("read-only"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/old.csv");
    writeFile(path, "old\r\n");
    // Read and search only: no file can be made in the folder, yet the existing file can still be
    // written.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString error;
    // The save must fail here and leave the old bytes as they were.
    const bool saved = ResultsFile::save(path, ResultsFormat::Csv, GeneratedTable(10), &error);
    const QByteArray afterSave = readAll(path);
    // An append is made in the file itself: the folder need not be writable, as for ">>".
    QString appendError;
    const bool appended = ResultsFile::append(path, ResultsFormat::Csv, GeneratedTable(10), &appendError);
    // Write permission goes back before any check: a failed check returns at once, and the
    // temporary folder could then not remove the file inside.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!saved);
    QCOMPARE(afterSave, QByteArray("old\r\n"));
    QVERIFY2(appended, qPrintable(appendError));
    // The old line ended, so GeneratedTable's caption row follows it directly.
    QVERIFY(readAll(path).startsWith("old\r\n#,Catalog,Record\r\n"));
}

void TestResultsAppend::appendRefusesForeignContent_data()
{
    QTest::addColumn<ResultsFormat>("format");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QString>("reason");
    // Each old content is a file of another kind; the error must name it by the row's reason.
    const QByteArray zip = QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) + QByteArray(40, 'z');
    const QByteArray ole = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(40, '\0');
    const QByteArray page = "<!DOCTYPE html>\n<html><body><p>x</p></body></html>\n";
    QTest::newRow("csv onto an xlsx workbook") << ResultsFormat::Csv << zip << QStringLiteral("zip archive");
    QTest::newRow("csv onto an xls workbook") << ResultsFormat::Csv << ole << QStringLiteral("OLE2");
    QTest::newRow("csv onto an html page") << ResultsFormat::Csv << page << QStringLiteral("HTML");
    // A byte-order mark and blanks before the markup still mark the file as a page.
    QTest::newRow("csv onto a page with a byte-order mark")
        << ResultsFormat::Csv << "\xEF\xBB\xBF  " + page << QStringLiteral("HTML");
    QTest::newRow("html onto an xlsx workbook")
        << ResultsFormat::Html << zip << QStringLiteral("zip archive");
    QTest::newRow("html onto a csv file")
        << ResultsFormat::Html << QByteArray("#,Catalog,Record\r\n1,a.txt,old\r\n")
        << QStringLiteral("not an HTML page");
    QTest::newRow("html onto UTF-16 text")
        << ResultsFormat::Html << QByteArray("\xFF\xFE<\0h\0", 6) << QStringLiteral("UTF-16");
}

void TestResultsAppend::appendRefusesForeignContent()
{
    QFETCH(ResultsFormat, format);
    QFETCH(QByteArray, old);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(QStringLiteral("book.target"));
    writeFile(path, old);
    const std::unique_ptr<ResultsModel> model = troublesomeResults();
    QString error;
    QVERIFY(!ResultsFile::append(path, format, ResultsTable(*model, ResultsTable::allColumns()), &error));
    // The message names the file by its name alone, not its folder, then gives the reason.
    QVERIFY2(error.startsWith(QStringLiteral("Cannot append to 'book.target': ")), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    // A refusal leaves the file byte for byte as it was.
    QCOMPARE(readAll(path), old);
}

void TestResultsAppend::appendHtmlInDeclaredCharset_data()
{
    QTest::addColumn<QByteArray>("head");
    // cafe and euro are the bytes expected for é and € in the page: raw in the declared charset
    // when it has them, otherwise numeric character references.
    QTest::addColumn<QByteArray>("cafe");
    QTest::addColumn<QByteArray>("euro");
    QTest::newRow("windows-1252") << QByteArray("<meta charset=\"windows-1252\">") << QByteArray("caf\xe9")
                                  << QByteArray("\x80");
    // An ISO-8859-1 label expects the same bytes as windows-1252, the euro included.
    QTest::newRow("iso-8859-1 by http-equiv")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">")
        << QByteArray("caf\xe9") << QByteArray("\x80");
    QTest::newRow("another charset") << QByteArray("<meta charset=\"koi8-r\">") << QByteArray("caf&#233;")
                                     << QByteArray("&#8364;");
    // With no charset declared, as with koi8-r, both characters are expected as references.
    QTest::newRow("no charset") << QByteArray() << QByteArray("caf&#233;") << QByteArray("&#8364;");
    QTest::newRow("utf-8") << QByteArray("<meta charset=\"utf-8\">") << QByteArray("caf\xc3\xa9")
                           << QByteArray("\xe2\x82\xac");
}

void TestResultsAppend::appendHtmlInDeclaredCharset()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, cafe);
    QFETCH(QByteArray, euro);
    const QString path = m_dir.filePath(QStringLiteral("charset.html"));
    const QByteArray old =
        "<!DOCTYPE html>\n<html>\n<head>\n" + head + "\n<title>Old</title>\n</head>\n<body>\n";
    writeFile(path, old + "</body>\n</html>\n");
    auto model = std::make_unique<ResultsModel>();
    const RecordList list = listOf({"caf\xc3\xa9 3,50 \xe2\x82\xac", "rocket \xf0\x9f\x9a\x80"});
    model->fill(ResultsModel::RecordColumn, 0, list, {});
    QString error;
    QVERIFY2(ResultsFile::append(path, ResultsFormat::Html,
                                 ResultsTable(*model, {ResultsModel::RecordColumn}), &error),
             qPrintable(error));
    const QByteArray content = readAll(path);
    QVERIFY2(content.contains("<td>" + cafe + " 3,50 " + euro + "</td>"), content.constData());
    // A character the page's charset lacks is a character reference.
    if (!head.contains("utf-8"))
        QVERIFY2(content.contains("<td>rocket &#128640;</td>"), content.constData());

    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("html"), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    // Whatever the page's charset, the reader decodes the cells back to the same text, under the
    // single caption.
    QCOMPARE(read.sheets.value(0).rows, (Rows{{"Record"},
                                              {QString::fromUtf8("caf\xc3\xa9 3,50 \xe2\x82\xac")},
                                              {QString::fromUtf8("rocket \xf0\x9f\x9a\x80")}}));
}

QTEST_GUILESS_MAIN(TestResultsAppend)
#include "tst_resultsappend.moc"
