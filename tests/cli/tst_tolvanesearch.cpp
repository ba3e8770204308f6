/*
 * Runs tolvane-search as a separate process in a temporary folder and checks what it prints on
 * standard output, what it reports on standard error and its exit status. initTestCase writes
 * prices.txt and synonyms.csv, which most tests use; later tests add their own catalogs to the
 * same folder. Exit 0 means matches were found, 1 means none, and 2 means a wrong option, an
 * unreadable or irregular catalog, a read error or an invalid keyword. Printed matches are
 * tab-separated as result number, catalog name and record, with the catalog line number first
 * under --line-number. Further tests cover ordering across catalogs, catalog names, 8-bit
 * keywords, catalogs and synonyms, and the README's rules for backslashes.
 */
#include "irregularfiles.h"
#include "processoutcome.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// tolvane-search run as a user would: its output, its messages and its exit status.
class TestTolvaneSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void run_data();
    void run();
    void countOnly();
    void resultsNumberedAcrossCatalogsInNameOrder();
    void unreadableCatalogStillSearchesTheOthers();
    void invalidKeywordReport();
    void irregularCatalogIsRefused_data();
    void irregularCatalogIsRefused();
    void readErrorFailsTheSearch();
    void catalogNamesPrintedAsTheyAre();
    void helpSaysOrJoinedKeywordsShareTheCase();
    void eightBitKeywordsCatalogsAndSynonyms_data();
    void eightBitKeywordsCatalogsAndSynonyms();
    void backslashAsTheReadmeSays_data();
    void backslashAsTheReadmeSays();

private:
    using Outcome = ProcessOutcome;
    Outcome search(const QStringList& arguments);
    // Gives back the full path of the written file. If the write fails, qFatal stops the whole
    // run, not just the current test.
    QString write(const QString& name, const QByteArray& content);

    // Shared by all tests, so catalogs written by one test stay in place for the later ones.
    QTemporaryDir m_dir;
};

void TestTolvaneSearch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Seven records: the CR LF line, four priced items, a line of 3000 dashes that exceeds the
    // maximum line length, and a last line with no line break. That gives "Searched: 7", with
    // three records holding 'kettle' in some case.
    write(QStringLiteral("prices.txt"), "Stainless Kettle 12.50\r\n"
                                        "kettle descaler 4.99\n"
                                        "teapot 9.00\n"
                                        "sofa 300.00\n"
                                        "couch 250.00\n" +
                                            QByteArray(3000, '-') + "\n"
                                                                    "last line kettle lid");
    // One synonym row, so a search for sofa also finds couch.
    write(QStringLiteral("synonyms.csv"), "sofa,couch,settee\n");
}

QString TestTolvaneSearch::write(const QString& name, const QByteArray& content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

TestTolvaneSearch::Outcome TestTolvaneSearch::search(const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    process.start(QStringLiteral(TOLVANE_SEARCH_EXECUTABLE), arguments);
    return FinishProcess(process);
}

void TestTolvaneSearch::run_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("errContains");

    const QString prices = QStringLiteral("prices.txt");
    // Case is ignored by default, so "Kettle" and "kettle" both match. The last line counts even
    // without a closing line break.
    QTest::newRow("any case") << QStringList{QStringLiteral("-k"), QStringLiteral("kettle"), prices} << 0
                              << QByteArray("1\tprices.txt\tStainless Kettle 12.50\n"
                                            "2\tprices.txt\tkettle descaler 4.99\n"
                                            "3\tprices.txt\tlast line kettle lid\n")
                              << QByteArray("Searched: 7\nMatches: 3\nTime(sec): ");
    // The line in the catalog comes first: line 7 follows the CR LF line and the over-long line 6.
    QTest::newRow("line numbers") << QStringList{QStringLiteral("--line-number"), QStringLiteral("-k"),
                                                 QStringLiteral("kettle"), prices}
                                  << 0
                                  << QByteArray("1\t1\tprices.txt\tStainless Kettle 12.50\n"
                                                "2\t2\tprices.txt\tkettle descaler 4.99\n"
                                                "7\t3\tprices.txt\tlast line kettle lid\n")
                                  << QByteArray("Matches: 3");
    QTest::newRow("line numbers, short option") << QStringList{QStringLiteral("-k"), QStringLiteral("couch"),
                                                               QStringLiteral("-n"), prices}
                                                << 0 << QByteArray("5\t1\tprices.txt\tcouch 250.00\n")
                                                << QByteArray("Matches: 1");
    // --line-number together with --save is refused before any search is done, so nothing is
    // printed.
    QTest::newRow("line numbers are not saved")
        << QStringList{QStringLiteral("-n"), QStringLiteral("--save"), QStringLiteral("out.csv"),
                       QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("-k"),
                       QStringLiteral("a"), prices}
        << 2 << QByteArray() << QByteArray("--line-number is for the printed matches");
    // With --match-case, only the record with a capital K matches.
    QTest::newRow("match case") << QStringList{QStringLiteral("--keyword"), QStringLiteral("Kettle"),
                                               QStringLiteral("--match-case"), prices}
                                << 0 << QByteArray("1\tprices.txt\tStainless Kettle 12.50\n") << QByteArray("Matches: 1");
    // --and requires both keywords in the same record; only the last line has both kettle and lid.
    QTest::newRow("and") << QStringList{QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("--and"),
                                        QStringLiteral("-k"), QStringLiteral("lid"), prices}
                         << 0 << QByteArray("1\tprices.txt\tlast line kettle lid\n") << QByteArray("Matches: 1");
    QTest::newRow("or") << QStringList{QStringLiteral("-k"), QStringLiteral("teapot"), QStringLiteral("--or"),
                                       QStringLiteral("-k"), QStringLiteral("descaler"), prices}
                        << 0 << QByteArray("1\tprices.txt\tkettle descaler 4.99\n2\tprices.txt\tteapot 9.00\n")
                        << QByteArray("Matches: 2");
    // * spans the characters between "tea" and "9".
    QTest::newRow("wildcard") << QStringList{QStringLiteral("-k"), QStringLiteral("tea*9"), prices} << 0
                              << QByteArray("1\tprices.txt\tteapot 9.00\n") << QByteArray("Matches: 1");
    QTest::newRow("synonyms") << QStringList{QStringLiteral("--synonyms"), QStringLiteral("synonyms.csv"),
                                             QStringLiteral("-k"), QStringLiteral("sofa"), prices}
                              << 0 << QByteArray("1\tprices.txt\tsofa 300.00\n2\tprices.txt\tcouch 250.00\n")
                              << QByteArray("Matches: 2");
    // No match gives exit code 1 and empty standard output, with the summary still on standard
    // error.
    QTest::newRow("nothing matched") << QStringList{QStringLiteral("-k"), QStringLiteral("toaster"), prices} << 1
                                     << QByteArray() << QByteArray("Matches: 0");
    QTest::newRow("over-long line warned once")
        << QStringList{QStringLiteral("-k"), QStringLiteral("toaster"), prices} << 1 << QByteArray()
        << QByteArray("line number 6 of the file 'prices.txt'");
    // The next three rows give values just outside the accepted ranges; each message names the
    // option at fault.
    QTest::newRow("line length below range") << QStringList{QStringLiteral("--max-line-length"),
                                                            QStringLiteral("999"), QStringLiteral("-k"),
                                                            QStringLiteral("a"), prices}
                                             << 2 << QByteArray() << QByteArray("--max-line-length");
    QTest::newRow("refresh rate above range") << QStringList{QStringLiteral("--refresh-rate"),
                                                             QStringLiteral("32768"), QStringLiteral("-k"),
                                                             QStringLiteral("a"), prices}
                                              << 2 << QByteArray() << QByteArray("--refresh-rate");
    QTest::newRow("threads out of range") << QStringList{QStringLiteral("-j"), QStringLiteral("0"), QStringLiteral("-k"),
                                                         QStringLiteral("a"), prices}
                                          << 2 << QByteArray() << QByteArray("--threads must be a number from 1 to 64");
    // A catalog with no keyword at all is refused.
    QTest::newRow("no keyword") << QStringList{prices} << 2 << QByteArray() << QByteArray("no keyword");
    QTest::newRow("join with no keyword after it")
        << QStringList{QStringLiteral("-k"), QStringLiteral("teapot"), QStringLiteral("--or"), prices} << 2
        << QByteArray() << QByteArray("--and and --or must be followed by a keyword");
    // Keywords are numbered from 1 in the order given, so the empty middle one is keyword 2.
    QTest::newRow("empty keyword between two")
        << QStringList{QStringLiteral("-k"), QStringLiteral("teapot"), QStringLiteral("-k"), QString(),
                       QStringLiteral("-k"), QStringLiteral("sofa"), prices}
        << 2 << QByteArray() << QByteArray("keyword 2 is empty");
    QTest::newRow("empty first keyword") << QStringList{QStringLiteral("-k"), QString(), prices} << 2 << QByteArray()
                                         << QByteArray("keyword 1 is empty");
    // A synonyms file that cannot be found is named in the message.
    QTest::newRow("missing synonyms file") << QStringList{QStringLiteral("--synonyms"), QStringLiteral("none.csv"),
                                                          QStringLiteral("-k"), QStringLiteral("a"), prices}
                                           << 2 << QByteArray() << QByteArray("none.csv");
    // The expected output is empty and the exit code is 0, so run() does not compare standard
    // output here; only the match count is checked.
    QTest::newRow("other delimiter") << QStringList{QStringLiteral("--delimiter"), QStringLiteral("59"),
                                                    QStringLiteral("-k"), QStringLiteral("teapot"), prices}
                                     << 0 << QByteArray() << QByteArray("Matches: 1");
}

void TestTolvaneSearch::run()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, errContains);
    const Outcome outcome = search(arguments);
    QCOMPARE(outcome.exitCode, exitCode);
    // Standard output is compared only when output is expected or the exit code is non-zero.
    // Failing rows with an empty expectation therefore require that nothing was printed.
    if (!out.isEmpty() || exitCode != 0)
        QCOMPARE(outcome.out, out);
    QVERIFY2(outcome.err.contains(errContains), outcome.err.constData());
}

void TestTolvaneSearch::countOnly()
{
    const Outcome outcome = search({QStringLiteral("--count"), QStringLiteral("-k"), QStringLiteral("kettle"),
                                    QStringLiteral("prices.txt")});
    QCOMPARE(outcome.exitCode, 0);
    // Only the two counts are printed, records searched and then matches: 7 and 3, as in the "any
    // case" row.
    QCOMPARE(outcome.out, QByteArray("7 3\n"));
}

void TestTolvaneSearch::resultsNumberedAcrossCatalogsInNameOrder()
{
    // Catalogs are searched in name order by byte value, so B.txt comes before a.txt and b.txt
    // whatever the command-line order. Result numbers run on across catalogs, and "Searched: 5" is
    // 1 + 3 + 1 records.
    write(QStringLiteral("b.txt"), "kettle in b\n");
    write(QStringLiteral("B.txt"), "kettle in capital B\n");
    write(QStringLiteral("a.txt"), "kettle in a\nno\nkettle again in a\n");
    const Outcome outcome = search({QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("b.txt"),
                                    QStringLiteral("a.txt"), QStringLiteral("B.txt")});
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.out, QByteArray("1\tB.txt\tkettle in capital B\n"
                                     "2\ta.txt\tkettle in a\n"
                                     "3\ta.txt\tkettle again in a\n"
                                     "4\tb.txt\tkettle in b\n"));
    QVERIFY(outcome.err.contains("Searched: 5\n"));
}

void TestTolvaneSearch::unreadableCatalogStillSearchesTheOthers()
{
    // The missing catalog makes the exit code 2, yet prices.txt is still searched and its match
    // printed.
    const Outcome outcome = search({QStringLiteral("-k"), QStringLiteral("teapot"), QStringLiteral("absent.txt"),
                                    QStringLiteral("prices.txt")});
    QCOMPARE(outcome.exitCode, 2);
    QCOMPARE(outcome.out, QByteArray("1\tprices.txt\tteapot 9.00\n"));
    QVERIFY2(outcome.err.contains("absent.txt"), outcome.err.constData());
}

void TestTolvaneSearch::invalidKeywordReport()
{
    // A lone backslash is no expression: one line names the keyword (the second of them) and why.
    const Outcome outcome = search({QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("-k"),
                                    QStringLiteral("\\"), QStringLiteral("prices.txt")});
    QCOMPARE(outcome.exitCode, 2);
    // The whole of standard error is this one line: the keyword, then the reason.
    QCOMPARE(outcome.err, QByteArray("tolvane-search: invalid keyword '\\': \\ at end of pattern\n"));
}

void TestTolvaneSearch::irregularCatalogIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("what");
    // A kind is either a word for IrregularFile to make at the path or an existing device path.
    // Each row expects the same message shape, naming what the file is.
    QTest::newRow("named pipe") << "fifo" << QByteArray("a named pipe");
    QTest::newRow("endless device") << "/dev/zero" << QByteArray("a device");
    QTest::newRow("empty device") << "/dev/null" << QByteArray("a device");
    QTest::newRow("socket") << "socket" << QByteArray("a socket");
}

void TestTolvaneSearch::irregularCatalogIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, what);
    const IrregularFile odd(kind, m_dir.filePath(QStringLiteral("odd")));
    QVERIFY(odd.made());
    const Outcome outcome = search({QStringLiteral("-k"), QStringLiteral("teapot"), QStringLiteral("odd"),
                                    QStringLiteral("prices.txt")});
    QCOMPARE(outcome.exitCode, 2);
    // The irregular catalog is skipped; the regular one is still searched and printed.
    QCOMPARE(outcome.out, QByteArray("1\tprices.txt\tteapot 9.00\n"));
    QVERIFY2(outcome.err.contains("cannot open catalog 'odd': it is " + what + ", not a regular file\n"),
             outcome.err.constData());
}

void TestTolvaneSearch::readErrorFailsTheSearch()
{
    // A file whose first read fails with EIO: the memory of the process at address 0.
    if (!QFileInfo(QStringLiteral("/proc/self/mem")).isFile())
        QSKIP("no /proc/self/mem here");
    // The keyword matches nothing in either catalog, so the run turns only on the read error.
    const Outcome outcome = search({QStringLiteral("-k"), QStringLiteral("nothing here"),
                                    QStringLiteral("/proc/self/mem"), QStringLiteral("prices.txt")});
    QCOMPARE(outcome.exitCode, 2);
    // The message names the catalog, the count of records read before the failure (none here) and
    // the system's error text.
    QVERIFY2(outcome.err.contains("read error in catalog '/proc/self/mem' after record 0: Input/output error\n"),
             outcome.err.constData());
}

void TestTolvaneSearch::catalogNamesPrintedAsTheyAre()
{
    // A name with the program's own placeholders, a tab, a line break and a backslash.
    const QString name = QStringLiteral("%2 %3 price\tlist\nof\\May.txt");
    // The over-long line is also too costly for the synonym.
    write(name, "kettle 1\n" + QByteArray(3000, 'x') + "\nkettle 2\n");
    write(QStringLiteral("slow.csv"), "kettle,(x|xx)+\\d\n");
    const Outcome outcome = search({QStringLiteral("--synonyms"), QStringLiteral("slow.csv"), QStringLiteral("-k"),
                                    QStringLiteral("kettle"), name});
    // Neither the over-long line nor the expression limit makes the run fail; both are only
    // reported.
    QCOMPARE(outcome.exitCode, 0);
    // Printed names escape tab, line break and backslash as \t, \n and \\. The messages below
    // carry the name's raw bytes instead.
    QCOMPARE(outcome.out, QByteArray("1\t%2 %3 price\\tlist\\nof\\\\May.txt\tkettle 1\n"
                                     "2\t%2 %3 price\\tlist\\nof\\\\May.txt\tkettle 2\n"));
    // 2048 is the maximum line length the message reports when no --max-line-length is given.
    QVERIFY2(outcome.err.contains("line number 2 of the file '" + name.toUtf8() +
                                  "' exceeded the 'Maximum Line Length' option (2048)."),
             outcome.err.constData());
    QVERIFY2(outcome.err.contains(name.toUtf8() + ": 1 record(s) could not be tested (expression limit reached), "
                                                  "the first is line 2."),
             outcome.err.constData());
}

void TestTolvaneSearch::helpSaysOrJoinedKeywordsShareTheCase()
{
    const Outcome outcome = search({QStringLiteral("--help")});
    QCOMPARE(outcome.exitCode, 0);
    // simplified() joins the help's wrapped lines, so the phrase is found even when it spans a
    // line break.
    QVERIFY2(outcome.out.simplified().contains("keywords joined by --or share the case of the first of them"),
             outcome.out.constData());
}

void TestTolvaneSearch::eightBitKeywordsCatalogsAndSynonyms_data()
{
    // The arguments are raw bytes of a shell command line, run after the program's path by
    // /bin/sh.
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArrayList>("saved"); // what out.csv holds, when the row saves to it
    // Arguments as the shell hands them over: raw bytes (printf makes the Windows-1252 ones).
    const QByteArray both = "1\tcafe1252.txt\tcaf\xe9 noir 2.00\n"
                            "2\tcafe1252.txt\tcaf\xc3\xa9 au lait 3.00\n";
    const QByteArrayList none;
    // The keyword in either encoding finds both records: the one with the 8-bit byte and the one
    // in UTF-8.
    QTest::newRow("a Windows-1252 keyword")
        << QByteArray("-k \"$(printf 'caf\\351')\" cafe1252.txt") << both << none;
    QTest::newRow("a UTF-8 keyword") << QByteArray("-k 'caf\xc3\xa9' cafe1252.txt") << both << none;
    // An upper-case UTF-8 keyword matches both records, since case is ignored by default.
    QTest::newRow("any case") << QByteArray("-k 'CAF\xc3\x89' cafe1252.txt") << both << none;
    // ? stands for one character, so the 8-bit byte, the two-byte UTF-8 sequence and the plain e
    // each count as one. All three café records match, even with --match-case.
    QTest::newRow("? is one character")
        << QByteArray("-k 'caf? ' --match-case cafe1252.txt")
        << QByteArray("1\tcafe1252.txt\tcaf\xe9 noir 2.00\n2\tcafe1252.txt\tcaf\xc3\xa9 au lait 3.00\n"
                      "3\tcafe1252.txt\tcafe 1.00\n")
        << none;
    // The synonyms file is written in Windows-1252 while the keyword is given in UTF-8; its row
    // still leads to espresso.
    QTest::newRow("a Windows-1252 synonyms file")
        << QByteArray("--synonyms syn1252.csv -k 'cr\xc3\xa8me' cafe1252.txt")
        << QByteArray("1\tcafe1252.txt\tespresso 4.00\n") << none;
    // Catalogs whose names are not UTF-8 open by their own bytes: printed as those bytes, saved as
    // the Windows-1252 text they show.
    const QByteArray named = "-k kettle \"$(printf 'caf\\351.txt')\" \"$(printf 'bad\\351\\377.txt')\"";
    // Printed in name order by byte value, so bad... comes before caf....
    QTest::newRow("catalogs named in Windows-1252")
        << named << QByteArray("1\tbad\xe9\xff.txt\tkettle 2\n2\tcaf\xe9.txt\tkettle 1\n") << none;
    // Nothing is printed when saving. In the csv, each 8-bit byte of the names appears as a
    // two-byte UTF-8 sequence.
    QTest::newRow("catalogs named in Windows-1252, saved")
        << named + " --save out.csv --format csv --no-search-info" << QByteArray()
        << QByteArrayList{"1,bad\xc3\xa9\xc3\xbf.txt,kettle 2", "2,caf\xc3\xa9.txt,kettle 1"};
}

void TestTolvaneSearch::eightBitKeywordsCatalogsAndSynonyms()
{
    QFETCH(QByteArray, arguments);
    QFETCH(QByteArray, out);
    QFETCH(QByteArrayList, saved);
    // Written again for each row: one record holds the 8-bit byte, one the UTF-8 form, one a plain
    // "cafe", and one is espresso.
    write(QStringLiteral("cafe1252.txt"), "caf\xe9 noir 2.00\ncaf\xc3\xa9 au lait 3.00\ncafe 1.00\nespresso 4.00\n");
    write(QStringLiteral("syn1252.csv"), "cr\xe8me,espresso,\"na\xefve\"\r\n");
    // The two catalogs are named by raw bytes that are not UTF-8.
    QVERIFY(!WriteTestFileNamedBytes(m_dir, "caf\xe9.txt", "kettle 1\n").isEmpty());
    QVERIFY(!WriteTestFileNamedBytes(m_dir, "bad\xe9\xff.txt", "kettle 2\nmug\n").isEmpty());
    // A leftover out.csv from an earlier row could otherwise satisfy the saved-row check.
    QFile::remove(m_dir.filePath(QStringLiteral("out.csv")));
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // The shell builds the arguments, so printf's octal escapes arrive as raw bytes. exec makes
    // the program's exit status the process's own.
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                              QStringLiteral("exec \"$0\" ") + QString::fromUtf8(arguments),
                                              QStringLiteral(TOLVANE_SEARCH_EXECUTABLE)});
    QVERIFY(process.waitForFinished(60000));
    const QByteArray got = process.readAllStandardOutput();
    // Compares exactly as many lines as out holds, then checks that the line-break counts agree,
    // so extra output fails. When out is empty, no line break may be printed at all.
    QCOMPARE(got.split('\n').mid(0, out.count('\n')), out.split('\n').mid(0, out.count('\n')));
    QCOMPARE(got.count('\n'), out.count('\n'));
    QCOMPARE(process.exitCode(), 0);
    if (saved.isEmpty())
        return;
    QFile file(m_dir.filePath(QStringLiteral("out.csv")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    // Each expected row only has to appear somewhere in the csv; order and the other rows are not
    // checked.
    for (const QByteArray& row : saved)
        QVERIFY2(csv.contains(row), csv.constData());
}

void TestTolvaneSearch::backslashAsTheReadmeSays_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QByteArray>("found"); // the numbers of the records found; "invalid": refused

    QTest::newRow("digit") << "\\d" << QByteArray("1 2 3 4");
    QTest::newRow("white space") << "\\s" << QByteArray("1 2 3 4 6 7");
    QTest::newRow("word character") << "\\w" << QByteArray("1 2 3 4 5 6 7 8");
    QTest::newRow("edge of a word") << "\\bcup" << QByteArray("1 2");
    QTest::newRow("tab") << "\\t" << QByteArray("7");
    QTest::newRow("one backslash") << "\\\\" << QByteArray("6");
    QTest::newRow("backslash and any character") << "\\." << QByteArray("6");
    QTest::newRow("one or more backslashes") << "\\+" << QByteArray("6");
    QTest::newRow("every record") << "\\|" << QByteArray("1 2 3 4 5 6 7 8");
    QTest::newRow("a full stop") << "\\?" << QByteArray("5");
    // These escapes, and a backslash at the end, must be refused as invalid keywords.
    for (const char* invalid : {"\\*", "\\(", "\\)", "\\[", "\\1", "\\q"})
        QTest::newRow(invalid) << QString::fromLatin1(invalid) << QByteArray("invalid");
    QTest::newRow("ends in a backslash") << "cup\\" << QByteArray("invalid");
}

// What the README says a backslash in a keyword does, each example run.
void TestTolvaneSearch::backslashAsTheReadmeSays()
{
    QFETCH(QString, keyword);
    QFETCH(QByteArray, found);
    // The README lies three folders above TOLVANE_TEST_DATA. Each keyword must appear there in
    // backticks; the trailing-backslash row looks for its phrase instead.
    QFile readme(QDir::cleanPath(QStringLiteral(TOLVANE_TEST_DATA "/../../../README.md")));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString example = keyword.endsWith(QLatin1Char('\\'))
                                ? QStringLiteral("ends in a backslash")
                                : QLatin1Char('`') + keyword + QLatin1Char('`');
    QVERIFY2(QString::fromUtf8(readme.readAll()).contains(example), qPrintable(example));
    write(QStringLiteral("backslash.txt"),
          "cup 1\ncupboard 2\nteacup 3\nprice 12\na.b\nx\\y z\ntab\there\nplain_word\n");

    const Outcome outcome = search(
        {QStringLiteral("--line-number"), QStringLiteral("-k"), keyword, QStringLiteral("backslash.txt")});

    // A refused keyword gives exit 2 and exactly one line on standard error, starting with the
    // keyword.
    if (found == "invalid") {
        QCOMPARE(outcome.exitCode, 2);
        // One line naming the keyword and what is wrong with it.
        const QByteArray said = "tolvane-search: invalid keyword '" + keyword.toUtf8() + "': ";
        QVERIFY2(outcome.err.startsWith(said) && outcome.err.count('\n') == 1, outcome.err.constData());
        return;
    }
    QByteArrayList lines;
    // With --line-number, the text before the first tab is the record's line number. Empty pieces,
    // such as the one after the last line break, are skipped.
    for (const QByteArray& line : outcome.out.split('\n')) {
        if (!line.isEmpty())
            lines << line.left(line.indexOf('\t'));
    }
    // The numbers joined by spaces must equal the row's found list exactly, order included.
    QCOMPARE(lines.join(' '), found);
}

QTEST_GUILESS_MAIN(TestTolvaneSearch)
#include "tst_tolvanesearch.moc"
