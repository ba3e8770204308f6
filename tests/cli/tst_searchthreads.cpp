/*
 * Builds forty catalogs and a folder named like one, then runs the search with -j 1 and with
 * several thread counts, including no -j at all. It compares standard output, standard error
 * without its timing line, and exit codes against the -j 1 run. A second test compares CSV files
 * saved with one thread and with four. The same argument order, taken from m_catalogs, is passed
 * to every run, so only the thread count differs between runs.
 */
#include "processoutcome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// tolvane-search over a list of catalogs reads them on every core at once; what it prints, says and
// saves is byte for byte what reading them one after another on one thread (-j 1) gives.
class TestSearchThreads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameOutputOnOneThreadAndOnAll_data();
    void sameOutputOnOneThreadAndOnAll();
    void sameFileSavedOnOneThreadAndOnAll();

private:
    ProcessOutcome search(const QStringList& arguments);
    void write(const QString& name, const QByteArray& content);

    QTemporaryDir m_dir;
    // Catalogs in argument order, which is not their sorted order. The folder cat20b.txt sits at
    // index 7.
    QStringList m_catalogs;
};

namespace {

// The messages without the line that times the run.
QByteArray withoutTime(const QByteArray& err)
{
    // Splitting keeps the empty piece after the last newline, which also gains a '\n'.
    // "a\nTime(sec): 0.1\n" becomes "a\n\n". Both sides of a comparison are treated alike, so the
    // result still matches.
    QByteArray kept;
    for (const QByteArray& line : err.split('\n')) {
        if (!line.startsWith("Time(sec): "))
            kept += line + '\n';
    }
    return kept;
}

} // namespace

void TestSearchThreads::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Forty catalogs of every size up to a few hundred kilobytes, in an order their names sort
    // differently from; over-long lines, CR LF, prices, one that cannot be opened.
    for (int i = 0; i < 40; ++i) {
        QByteArray content;
        // 37 and 11 share no factor, so only i = 0, 11, 22 and 33 get large catalogs: 6000, 7100,
        // 8200 and 9300 records. The rest get between 3 and 402.
        const int records = (i * 37) % 11 == 0 ? 6000 + i * 100 : 3 + (i * 53) % 400;
        for (int r = 1; r <= records; ++r) {
            // Every 7th record is a steel kettle and the rest are teapots, priced from 1.50 to
            // 90.50. Record 7 becomes "item 7 steel kettle 2.50". Every 5th record ends in CR LF.
            content += "item " + QByteArray::number(r) + (r % 7 == 0 ? " steel kettle " : " teapot ") +
                       QByteArray::number((r * 13) % 90 + 1) + ".50" + (r % 5 == 0 ? "\r\n" : "\n");
            // The over-long 2500-byte line comes after record 17, in catalogs where i % 4 == 1.
            if (r == 17 && i % 4 == 1)
                content += QByteArray(2500, 'k') + " kettle\n";
        }
        // 17 and 40 share no factor, so the 40 names cat00.txt to cat39.txt are all distinct. i =
        // 1 gives cat17.txt and i = 2 gives cat34.txt.
        const QString name = QStringLiteral("cat%1.txt").arg((i * 17) % 40, 2, 10, QLatin1Char('0'));
        write(name, content);
        m_catalogs << name;
    }
    // The name sorts between cat20.txt and cat21.txt, so the open error falls among real catalogs
    // in name order.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("cat20b.txt"))); // a folder: cannot be opened
    m_catalogs.insert(7, QStringLiteral("cat20b.txt"));
    // Used only by the "synonym at the expression limit" row.
    write(QStringLiteral("synonyms.csv"), "kettle,pot\\w*\\w*\\w*\\w*c\n");
}

void TestSearchThreads::write(const QString& name, const QByteArray& content)
{
    QFile file(m_dir.filePath(name));
    // qFatal ends the whole run, since comparisons over a missing catalog would prove nothing.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(name));
}

ProcessOutcome TestSearchThreads::search(const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(TOLVANE_SEARCH_EXECUTABLE), arguments);
    return FinishProcess(process);
}

void TestSearchThreads::sameOutputOnOneThreadAndOnAll_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("matches") << QStringList{QStringLiteral("-k"), QStringLiteral("kettle")};
    QTest::newRow("line numbers") << QStringList{QStringLiteral("-n"), QStringLiteral("-k"), QStringLiteral("steel")};
    QTest::newRow("count") << QStringList{QStringLiteral("--count"), QStringLiteral("-k"), QStringLiteral("tea*50")};
    QTest::newRow("every record") << QStringList{QStringLiteral("-k"), QStringLiteral("*")};
    QTest::newRow("nothing matches") << QStringList{QStringLiteral("-k"), QStringLiteral("toaster")};
    QTest::newRow("synonym at the expression limit")
        << QStringList{QStringLiteral("--synonyms"), QStringLiteral("synonyms.csv"), QStringLiteral("-k"),
                       QStringLiteral("kettle")};
    QTest::newRow("price range")
        << QStringList{QStringLiteral("-k"), QStringLiteral("item"), QStringLiteral("--price-min"),
                       QStringLiteral("20"), QStringLiteral("--price-max"), QStringLiteral("40"),
                       QStringLiteral("--decimal-symbol"), QStringLiteral("."),
                       QStringLiteral("--thousand-separator"), QStringLiteral(",")};
    QTest::newRow("price change")
        << QStringList{QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("--change-prices"),
                       QStringLiteral("+1"), QStringLiteral("--decimal-symbol"), QStringLiteral("."),
                       QStringLiteral("--thousand-separator"), QStringLiteral(",")};
}

void TestSearchThreads::sameOutputOnOneThreadAndOnAll()
{
    QFETCH(QStringList, arguments);
    // The -j 1 run is the reference; it must report the folder, so every run goes through the
    // open-error path.
    const ProcessOutcome one = search(QStringList{QStringLiteral("-j"), QStringLiteral("1")} + arguments + m_catalogs);
    QVERIFY2(one.exitCode >= 0, one.err.constData());
    QVERIFY2(one.err.contains("cannot open catalog 'cat20b.txt'"), one.err.constData());
    for (const QString& threads : {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("5")}) {
        const ProcessOutcome all = search(QStringList{QStringLiteral("-j"), threads} + arguments + m_catalogs);
        QCOMPARE(all.exitCode, one.exitCode);
        QCOMPARE(all.out, one.out);
        // The timing line differs from run to run, so it is removed before comparing.
        QCOMPARE(withoutTime(all.err), withoutTime(one.err));
    }
    // Without -j at all: every core.
    const ProcessOutcome byDefault = search(arguments + m_catalogs);
    QCOMPARE(byDefault.out, one.out);
    QCOMPARE(withoutTime(byDefault.err), withoutTime(one.err));
}

void TestSearchThreads::sameFileSavedOnOneThreadAndOnAll()
{
    // A run with a catalog it cannot open writes nothing, so the folder stays out of this one.
    QStringList readable = m_catalogs;
    readable.removeAll(QStringLiteral("cat20b.txt"));
    QByteArray saved[2];
    for (int i = 0; i < 2; ++i) {
        // saved0.csv is written with one thread and saved1.csv with four.
        const QString file = QStringLiteral("saved%1.csv").arg(i);
        const ProcessOutcome outcome =
            search(QStringList{QStringLiteral("-j"), i == 0 ? QStringLiteral("1") : QStringLiteral("4"),
                               QStringLiteral("--save"), file, QStringLiteral("--format"), QStringLiteral("csv"),
                               QStringLiteral("--no-search-info"), QStringLiteral("-k"), QStringLiteral("kettle")} +
                   readable);
        QCOMPARE(outcome.exitCode, 0);
        QFile read(m_dir.filePath(file));
        QVERIFY(read.open(QIODevice::ReadOnly));
        saved[i] = read.readAll();
    }
    // More than 100 lines ensures the comparison covers many kettle rows from many catalogs and
    // not an empty file.
    QVERIFY(saved[0].count('\n') > 100);
    QCOMPARE(saved[1], saved[0]);
}

QTEST_GUILESS_MAIN(TestSearchThreads)
#include "tst_searchthreads.moc"
