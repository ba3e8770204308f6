// tolvane-search on workbooks, PDF, compressed and zipped catalogs, as a script runs it: a sheet's
// matches numbered by their rows, a zip member's named as archive.zip/member, a damaged catalog
// reported with its reason; and a search of text catalogs never loads the reading libraries.
#include "processoutcome.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

class TestTolvaneSearchKinds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sheetsAndMembers();
    void damagedCatalogReported();
    void textSearchLoadsNoReader();

private:
    ProcessOutcome search(const QStringList& arguments, const QProcessEnvironment& extra = {});
    bool shell(const QString& line);

    QTemporaryDir m_dir;
};

void TestTolvaneSearchKinds::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcess writer;
    writer.start(QStringLiteral(TOLVANE_PYTHON3),
                 {QStringLiteral(TOLVANE_CATALOG_WRITER), QStringLiteral("xlsx"),
                  m_dir.filePath(QStringLiteral("book.xlsx"))});
    QVERIFY(writer.waitForFinished(120000) && writer.exitCode() == 0);
    QVERIFY(shell(
        QStringLiteral("printf 'alpha kettle\\nspoon\\nbeta kettle\\n' > a.txt && zip -q archive.zip a.txt "
                       "book.xlsx && head -c 2000 book.xlsx > bad.xlsx")));
}

bool TestTolvaneSearchKinds::shell(const QString& line)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

ProcessOutcome TestTolvaneSearchKinds::search(const QStringList& arguments, const QProcessEnvironment& extra)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A cache of the test's own.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(TOLVANE_SEARCH_EXECUTABLE), arguments);
    return FinishProcess(process);
}

void TestTolvaneSearchKinds::sheetsAndMembers()
{
    const ProcessOutcome outcome =
        search({QStringLiteral("--line-number"), QStringLiteral("-k"), QStringLiteral("*t*e*"),
                QStringLiteral("archive.zip"), QStringLiteral("book.xlsx")});
    QCOMPARE(outcome.exitCode, 0);
    const QString expected = QStringLiteral("1\t1\tarchive.zip/a.txt\talpha kettle\n"
                                            "3\t2\tarchive.zip/a.txt\tbeta kettle\n"
                                            "1\t3\tarchive.zip/book.xlsx\tItem\tPrice\tNote\n"
                                            "2\t4\tarchive.zip/book.xlsx\tSteel kettle\t24.50\t2024-03-01\n"
                                            "4\t5\tarchive.zip/book.xlsx\tGlass teapot\t1,234.50\n"
                                            "5\t6\tarchive.zip/book.xlsx\tTea cosy\t7\t25%\n"
                                            "6\t7\tarchive.zip/book.xlsx\tcafé ☕ kettle\t-$3.5\n"
                                            "1\t8\tarchive.zip/book.xlsx\tCast iron teapot\t31\n"
                                            "3\t9\tarchive.zip/book.xlsx\tClay teapot\t12\n"
                                            "1\t10\tbook.xlsx\tItem\tPrice\tNote\n"
                                            "2\t11\tbook.xlsx\tSteel kettle\t24.50\t2024-03-01\n"
                                            "4\t12\tbook.xlsx\tGlass teapot\t1,234.50\n"
                                            "5\t13\tbook.xlsx\tTea cosy\t7\t25%\n"
                                            "6\t14\tbook.xlsx\tcafé ☕ kettle\t-$3.5\n"
                                            "1\t15\tbook.xlsx\tCast iron teapot\t31\n"
                                            "3\t16\tbook.xlsx\tClay teapot\t12\n");
    QCOMPARE(QString::fromUtf8(outcome.out), expected);
    // The second search reads the texts in the cache and finds the same.
    QCOMPARE(QString::fromUtf8(
                 search({QStringLiteral("--line-number"), QStringLiteral("-k"), QStringLiteral("*t*e*"),
                         QStringLiteral("archive.zip"), QStringLiteral("book.xlsx")})
                     .out),
             expected);
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("cache/Fenwarde/TolvaneDesk/catalogs")))
                 .entryList({QStringLiteral("*.txt")}, QDir::Files)
                 .size(),
             2);
}

void TestTolvaneSearchKinds::damagedCatalogReported()
{
    const ProcessOutcome outcome = search({QStringLiteral("-k"), QStringLiteral("kettle"),
                                           QStringLiteral("bad.xlsx"), QStringLiteral("book.xlsx")});
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(
        outcome.err.startsWith("tolvane-search: cannot search catalog 'bad.xlsx': The zip file is damaged or "
                               "truncated: "),
        outcome.err.constData());
    QCOMPARE(outcome.out.count('\n'), 2); // the other catalog is searched all the same
}

void TestTolvaneSearchKinds::textSearchLoadsNoReader()
{
    // The dynamic loader names every library it loads.
    QProcessEnvironment loaderTrace;
    loaderTrace.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const ProcessOutcome text =
        search({QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("a.txt")}, loaderTrace);
    QCOMPARE(text.exitCode, 0);
    for (const char* library : {"libtolvane_readers", "libarchive", "libpoppler", "libgsf"})
        QVERIFY2(!text.err.contains(library), library);
    // A workbook not yet in the cache (a cache of its own) loads them to be converted.
    loaderTrace.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("fresh-cache")));
    const ProcessOutcome book =
        search({QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("book.xlsx")}, loaderTrace);
    QCOMPARE(book.exitCode, 0);
    for (const char* library : {"libtolvane_readers", "libarchive", "libpoppler-cpp", "libgsf"})
        QVERIFY2(book.err.contains(library), library);
}

QTEST_GUILESS_MAIN(TestTolvaneSearchKinds)
#include "tst_tolvanesearch_kinds.moc"
