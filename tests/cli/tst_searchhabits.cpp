/*
 * Runs the tolvane-search executable as a child process in a shared QTemporaryDir, in one of two
 * ways: directly through search(), with bytes fed to its standard input, or through bash -c with
 * the executable as $0, so a script can redirect, pipe and make files first. initTestCase must
 * fill the folder before any test, because every test searches prices.txt, zz.txt or big.txt from
 * it. Each check reads the exit code, standard output and standard error that FinishProcess
 * collects into a ProcessOutcome. Data-driven slots pair a _data function of named rows with a
 * body that takes them through QFETCH.
 */
#include "processoutcome.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// The names in a folder as the system has them.
QByteArrayList entriesOf(const QByteArray& folder)
{
    // Names are kept as raw bytes from readdir, "." and ".." included, so a name that is not UTF-8
    // comes back as the system stores it.
    QByteArrayList names;
    // If opendir fails, the pointer is null: the loop condition gives nullptr at once, an empty
    // list is returned, and unique_ptr calls no deleter on null.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), ::closedir);
    while (const dirent* entry = dir ? ::readdir(dir.get()) : nullptr)
        names << QByteArray(entry->d_name);
    return names;
}

// The standard output of a search that succeeded; the counts on standard error are left aside.
QByteArray matchesOf(const ProcessOutcome& outcome)
{
    // A failed run becomes "exit N: <stderr>", for example "exit 2: tolvane-search: ...". A
    // comparison failure then shows why the run failed, and two failing runs compare equal only
    // when their codes and messages match.
    return outcome.exitCode == 0 ? outcome.out
                                 : "exit " + QByteArray::number(outcome.exitCode) + ": " + outcome.err;
}

} // namespace

// tolvane-search as shell scripts use it: options spelled as getopt takes them, a catalog on
// standard input, standard output that fails or goes away, --save into a pipe or a device,
// --append to a file with other names, and file names that are bytes, not UTF-8.
class TestSearchHabits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void optionSpellings_data();
    void optionSpellings();
    void spellingErrors_data();
    void spellingErrors();
    void standardInput_data();
    void standardInput();
    void invalidKeywordSaysWhy();
    void helpNamesColour();
    void writeErrorIsSaid_data();
    void writeErrorIsSaid();
    void closedPipeStopsQuietly();
    void saveIntoPipe();
    void saveIntoCharacterDevice();
    void appendKeepsTheFile_data();
    void appendKeepsTheFile();
    void namesAreBytes_data();
    void namesAreBytes();
    void cleanupTestCase();

private:
    // With no input given, the child reads end of file at once on standard input, so a "-" catalog
    // never waits.
    ProcessOutcome search(const QStringList& arguments, const QByteArray& input = {});
    // The search run by a shell script: "$0" is tolvane-search, in the test's folder.
    ProcessOutcome shell(const QString& script);
    // QFile::encodeName keeps the folder as bytes, so names holding a byte such as E9 join without
    // conversion.
    QByteArray path(const QByteArray& name) const { return QFile::encodeName(m_dir.path()) + '/' + name; }
    void write(const QByteArray& name, const QByteArray& content);

    // One folder serves every test, so files made by earlier tests (results.fifo, shared.csv, the
    // null device) are still present for later ones.
    QTemporaryDir m_dir;
};

void TestSearchHabits::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The capitalised "Stainless Kettle" line is expected as a kettle match in standardInput. The
    // "-5 kettle rebate" line gives the option tests a value that starts with '-' and still
    // matches.
    write("prices.txt", "Stainless Kettle 12.50\nteapot 9.00\n-5 kettle rebate\n");
    write("zz.txt", "kettle lid 2.00\n");
    QByteArray big;
    // Each line is about 60 bytes, so the file is roughly 2.4 MB. The search is still writing when
    // head quits or /dev/full fails.
    for (int i = 0; i < 40000; ++i)
        big += "kettle number " + QByteArray::number(i) + QByteArray(40, '.') + '\n';
    write("big.txt", big);
}

void TestSearchHabits::write(const QByteArray& name, const QByteArray& content)
{
    QFile file(QString::fromLocal8Bit(path(name)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

ProcessOutcome TestSearchHabits::search(const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // QProcess buffers the written bytes and delivers them once the child runs. Closing the
    // channel then gives the child end of file after them.
    process.start(QStringLiteral(TOLVANE_SEARCH_EXECUTABLE), arguments);
    process.write(input);
    process.closeWriteChannel();
    return FinishProcess(process);
}

ProcessOutcome TestSearchHabits::shell(const QString& script)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // With bash -c, the word after the script becomes $0, so scripts run the search as "$0" and
    // exec can put it in the shell's place.
    process.start(QStringLiteral("/bin/bash"),
                  {QStringLiteral("-c"), script, QStringLiteral(TOLVANE_SEARCH_EXECUTABLE)});
    process.closeWriteChannel();
    return FinishProcess(process);
}

// Each row pairs a compact, getopt-style spelling with the same options as separate words; both
// must give the same output.
void TestSearchHabits::optionSpellings_data()
{
    QTest::addColumn<QStringList>("spelled");
    QTest::addColumn<QStringList>("plain");
    const QString kettle = QStringLiteral("kettle");
    const QString prices = QStringLiteral("prices.txt");
    QTest::newRow("--keyword=TEXT") << QStringList{QStringLiteral("--keyword=kettle"), prices}
                                    << QStringList{QStringLiteral("--keyword"), kettle, prices};
    QTest::newRow("-kTEXT") << QStringList{QStringLiteral("-kkettle"), prices}
                            << QStringList{QStringLiteral("-k"), kettle, prices};
    QTest::newRow("-jN") << QStringList{QStringLiteral("-j2"), QStringLiteral("-k"), kettle, prices}
                         << QStringList{QStringLiteral("-j"), QStringLiteral("2"), QStringLiteral("-k"),
                                        kettle, prices};
    QTest::newRow("--threads=N") << QStringList{QStringLiteral("--threads=1"), QStringLiteral("-k"), kettle,
                                                prices}
                                 << QStringList{QStringLiteral("--threads"), QStringLiteral("1"),
                                                QStringLiteral("-k"), kettle, prices};
    QTest::newRow("bundled -n and -k with its value")
        << QStringList{QStringLiteral("-nkkettle"), prices}
        << QStringList{QStringLiteral("-n"), QStringLiteral("-k"), kettle, prices};
    QTest::newRow("bundled -n and -k, value apart")
        << QStringList{QStringLiteral("-nk"), kettle, prices}
        << QStringList{QStringLiteral("-n"), QStringLiteral("-k"), kettle, prices};
    // The value "-5" must be taken as the keyword and not as an option; it matches the "-5 kettle
    // rebate" line.
    QTest::newRow("a value that starts with -")
        << QStringList{QStringLiteral("--keyword=-5"), prices}
        << QStringList{QStringLiteral("--keyword"), QStringLiteral("-5"), prices};
    QTest::newRow("-k before a value that starts with -")
        << QStringList{QStringLiteral("-k-5"), prices}
        << QStringList{QStringLiteral("-k"), QStringLiteral("-5"), prices};
}

void TestSearchHabits::optionSpellings()
{
    QFETCH(QStringList, spelled);
    QFETCH(QStringList, plain);
    // The plain spelling must produce at least one "prices.txt<TAB>" row, so two runs that fail in
    // the same way cannot pass as equal.
    const QByteArray expected = matchesOf(search(plain));
    QVERIFY2(expected.contains("prices.txt\t"), expected.constData());
    QCOMPARE(matchesOf(search(spelled)), expected);
}

void TestSearchHabits::spellingErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("error");
    const QString prices = QStringLiteral("prices.txt");
    QTest::newRow("value for an option that takes none")
        << QStringList{QStringLiteral("--count=3"), QStringLiteral("-kkettle"), prices}
        << QByteArray("option '--count' takes no value");
    QTest::newRow("unknown letter in a bundle")
        << QStringList{QStringLiteral("-nx"), QStringLiteral("-kkettle"), prices}
        << QByteArray("unknown option -x");
    QTest::newRow("empty keyword after =")
        << QStringList{QStringLiteral("--keyword="), prices} << QByteArray("keyword 1 is empty");
    // The file comes first so that -k is the last argument, with nothing left to take as its
    // value.
    QTest::newRow("-k without its value")
        << QStringList{prices, QStringLiteral("-k")} << QByteArray("-k needs a value");
}

void TestSearchHabits::spellingErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, error);
    const ProcessOutcome outcome = search(arguments);
    // Usage errors exit with 2 and print exactly two lines: the message, then the pointer to
    // --help.
    QCOMPARE(outcome.exitCode, 2);
    QCOMPARE(outcome.err,
             "tolvane-search: " + error + "\nTry 'tolvane-search --help' for more information.\n");
}

void TestSearchHabits::standardInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("- alone") << QStringList{QStringLiteral("-k"), QStringLiteral("kettle"),
                                            QStringLiteral("-")}
                             << QByteArray("1\t(standard input)\tpiped kettle 3.00\n");
    // Catalogs go by their names: "(standard input)" sorts before "prices.txt" and "zz.txt".
    QTest::newRow("- among files") << QStringList{QStringLiteral("-k"), QStringLiteral("kettle"),
                                                  QStringLiteral("zz.txt"), QStringLiteral("-"),
                                                  QStringLiteral("prices.txt")}
                                   << QByteArray("1\t(standard input)\tpiped kettle 3.00\n"
                                                 "2\tprices.txt\tStainless Kettle 12.50\n"
                                                 "3\tprices.txt\t-5 kettle rebate\n"
                                                 "4\tzz.txt\tkettle lid 2.00\n");
    // After "--", a lone "-" still names standard input rather than being read as an option.
    QTest::newRow("-- then -") << QStringList{QStringLiteral("-k"), QStringLiteral("kettle"),
                                              QStringLiteral("--"), QStringLiteral("-")}
                               << QByteArray("1\t(standard input)\tpiped kettle 3.00\n");
}

void TestSearchHabits::standardInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, expected);
    // Of the two piped lines, only the second holds kettle, so standard input adds exactly one
    // row.
    const ProcessOutcome outcome = search(arguments, "teapot 1.00\npiped kettle 3.00\n");
    QCOMPARE(matchesOf(outcome), expected);
}

void TestSearchHabits::invalidKeywordSaysWhy()
{
    const ProcessOutcome outcome =
        search({QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("-k"), QStringLiteral("ke\\q"),
                QStringLiteral("prices.txt")});
    // Only the second keyword is invalid; the error names it with its backslash as given.
    QCOMPARE(outcome.exitCode, 2);
    const QByteArray start = "tolvane-search: invalid keyword 'ke\\q': ";
    QVERIFY2(outcome.err.startsWith(start), outcome.err.constData());
    // One line, with the reason after the colon.
    QVERIFY2(outcome.err.endsWith('\n') && outcome.err.count('\n') == 1 &&
                 outcome.err.size() > start.size() + 1,
             outcome.err.constData());
}

// --help must mention both spellings, --colour and --color, and exit with 0.
void TestSearchHabits::helpNamesColour()
{
    const ProcessOutcome outcome = search({QStringLiteral("--help")});
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(outcome.out.contains("--colour"));
    QVERIFY(outcome.out.contains("--color"));
}

// Each row writes to standard output in a different way: few matches, many matches, counts, the
// catalog list and help.
void TestSearchHabits::writeErrorIsSaid_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::newRow("matches") << QStringLiteral("-k kettle prices.txt");
    QTest::newRow("many matches") << QStringLiteral("-k kettle big.txt");
    QTest::newRow("count") << QStringLiteral("--count -k kettle prices.txt");
    QTest::newRow("catalog list") << QStringLiteral("-l -k kettle prices.txt");
    QTest::newRow("help") << QStringLiteral("--help");
}

void TestSearchHabits::writeErrorIsSaid()
{
    QFETCH(QString, arguments);
    const ProcessOutcome outcome =
        shell(QStringLiteral("exec \"$0\" ") + arguments + QStringLiteral(" >/dev/full"));
    QCOMPARE(outcome.exitCode, 2);
    const QByteArray said = "tolvane-search: write error: " + QByteArray(std::strerror(ENOSPC)) + '\n';
    // The message may open standard error or start a later line, since other lines can come before
    // it.
    QVERIFY2(outcome.err.startsWith(said) || outcome.err.contains('\n' + said), outcome.err.constData());
}

void TestSearchHabits::closedPipeStopsQuietly()
{
    // With SIGPIPE ignored (as some callers leave it), the write fails with EPIPE: the search
    // stops there without a word, as grep does when the signal ends it.
    const ProcessOutcome outcome = shell(QStringLiteral(
        "trap '' PIPE; \"$0\" -k kettle big.txt | head -n 1; echo \"status ${PIPESTATUS[0]}\" >&2"));
    QCOMPARE(outcome.out, "1\tbig.txt\tkettle number 0" + QByteArray(40, '.') + '\n');
    // Standard error holds only the script's own line, so the search printed nothing there, not
    // even counts, and exited with 2.
    QCOMPARE(outcome.err, QByteArray("status 2\n"));
}

void TestSearchHabits::saveIntoPipe()
{
    const QByteArray fifo = path("results.fifo");
    // Made before the script runs, so the search finds a FIFO where it saves and not a regular
    // file.
    QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
    // A reader copies what comes through the pipe, as a script's `cat` would.
    const ProcessOutcome outcome =
        shell(QStringLiteral("timeout 30 cat results.fifo >through.csv & "
                             "\"$0\" -k teapot --save results.fifo --format csv --no-search-info prices.txt; "
                             "status=$?; wait; exit $status"));
    QCOMPARE(outcome.exitCode, 0);
    struct stat status;
    QCOMPARE(::lstat(fifo.constData(), &status), 0);
    // Still being a FIFO shows the search wrote through the pipe rather than putting a new file in
    // its place.
    QVERIFY2(S_ISFIFO(status.st_mode), "the pipe was replaced");
    // The bytes cat copied are the whole CSV: a header, then one CR LF row for the single teapot
    // match.
    QCOMPARE(ReadTestFileNamedBytes(path("through.csv")),
             QByteArray("\xEF\xBB\xBF#,Catalog,Record\r\n1,prices.txt,teapot 9.00\r\n"));
}

void TestSearchHabits::saveIntoCharacterDevice()
{
    // A null device of the test's own (1, 3 is /dev/null's number): the system's is never touched.
    const QByteArray device = path("null");
    // mknod fails without the privilege, so the test is skipped rather than failed.
    if (::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("making a device node needs the superuser");
    // Opening the node proves the file system lets devices work before the search is asked to
    // write to one.
    const int opened = ::open(device.constData(), O_WRONLY | O_CLOEXEC);
    if (opened < 0)
        QSKIP("the test's file system allows no devices (nodev)");
    ::close(opened);
    const ProcessOutcome outcome = search(
        {QStringLiteral("-k"), QStringLiteral("teapot"), QStringLiteral("--save"), QStringLiteral("null"),
         QStringLiteral("--format"), QStringLiteral("txt"), QStringLiteral("prices.txt")});
    QCOMPARE(outcome.exitCode, 0);
    struct stat status;
    QCOMPARE(::lstat(device.constData(), &status), 0);
    QVERIFY2(S_ISCHR(status.st_mode), "the device was replaced");
    // Same type and the same device numbers show the node was written through and not replaced.
    QCOMPARE(status.st_rdev, makedev(1, 3));
}

void TestSearchHabits::appendKeepsTheFile_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("old");
    // Each row gives existing content in one format; the search must add its rows to this file.
    QTest::newRow("csv") << QStringLiteral("csv") << QByteArray("#,Catalog,Record\r\n1,old.txt,old\r\n");
    QTest::newRow("html")
        << QStringLiteral("html")
        << QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n"
                      "<p>old</p>\n</body>\n</html>\n");
}

void TestSearchHabits::appendKeepsTheFile()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, old);
    // For the csv row, these are "shared.csv" and its second name "other-name.csv".
    const QByteArray name = "shared." + format.toLatin1();
    const QByteArray link = "other-name." + format.toLatin1();
    write(name, old);
    // The hard link sets the link count to 2. If the file were replaced by a new one, the two
    // names would part and the count would drop.
    QCOMPARE(::link(path(name).constData(), path(link).constData()), 0);
    // Mode 0604 is unusual enough that a newly created file would not match it by chance.
    QCOMPARE(::chmod(path(name).constData(), 0604), 0);
    struct stat before;
    QCOMPARE(::stat(path(name).constData(), &before), 0);

    const ProcessOutcome outcome =
        search({QStringLiteral("-k"), QStringLiteral("teapot"), QStringLiteral("--append"),
                QString::fromLatin1(name), QStringLiteral("--format"), format, QStringLiteral("prices.txt")});
    QCOMPARE(outcome.exitCode, 0);
    struct stat after;
    QCOMPARE(::stat(path(name).constData(), &after), 0);
    // Same inode, a link count still of 2, and the same mode and owner together show the file was
    // written in place.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_nlink, nlink_t(2));
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    // Both names see the new rows; the old bytes before the insertion point are as they were.
    const QByteArray content = ReadTestFileNamedBytes(path(name));
    QCOMPARE(ReadTestFileNamedBytes(path(link)), content);
    QVERIFY2(content.contains("teapot 9.00"), content.constData());
    // CSV rows go after the old content, so all of it must be kept. HTML rows go inside the body,
    // so only the bytes before "</body>" must be unchanged.
    const qsizetype kept = format == QLatin1String("csv") ? old.size() : old.indexOf("</body>");
    QCOMPARE(content.left(kept), old.left(kept));
    if (format == QLatin1String("html"))
        QVERIFY(content.endsWith("</table>\n</body>\n</html>\n"));
}

void TestSearchHabits::namesAreBytes_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("written");
    // printf makes the Latin-1 byte E9: the name is not UTF-8.
    QTest::newRow("save") << QStringLiteral(
                                 "exec \"$0\" -k teapot --save \"$(printf 'out\\351.csv')\" --format csv "
                                 "prices.txt")
                          << QByteArray("out\xe9.csv");
    QTest::newRow("append") << QStringLiteral(
                                   "printf 'old\\r\\n' >\"$(printf 'old\\351.csv')\"; "
                                   "exec \"$0\" -k teapot --append \"$(printf 'old\\351.csv')\" --format csv "
                                   "prices.txt")
                            << QByteArray("old\xe9.csv");
    QTest::newRow("synonyms") << QStringLiteral("printf 'pot,teapot\\n' >\"$(printf 'syn\\351.csv')\"; "
                                                "exec \"$0\" -k pot --synonyms \"$(printf 'syn\\351.csv')\" "
                                                "--save synonyms-used.csv --format csv prices.txt")
                              << QByteArray("synonyms-used.csv");
}

void TestSearchHabits::namesAreBytes()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, written);
    const ProcessOutcome outcome = shell(script);
    QVERIFY2(outcome.exitCode == 0, outcome.err.constData());
    // The folder listing serves as the failure message, so a file saved under a wrongly converted
    // name can be seen.
    const QByteArrayList names = entriesOf(QFile::encodeName(m_dir.path()));
    // path() joins raw bytes, so the file is looked up under exactly the bytes the script used.
    QVERIFY2(ReadTestFileNamedBytes(path(written)).contains("teapot 9.00"), names.join(' ').constData());
    // No name with U+FFFD (EF BF BD) in it came of the bytes.
    for (const QByteArray& name : names)
        QVERIFY2(!name.contains("\xEF\xBF\xBD"), name.constData());
}

void TestSearchHabits::cleanupTestCase()
{
    // QTemporaryDir would not find names that are not UTF-8 to remove them.
    for (const QByteArray& name : entriesOf(QFile::encodeName(m_dir.path()))) {
        // Only names holding byte E9 are removed here; the rest go when QTemporaryDir removes the
        // folder.
        if (name.contains('\xe9'))
            ::unlink(path(name).constData());
    }
}

// Builds main with a QCoreApplication and no GUI, then runs every private slot of the class.
QTEST_GUILESS_MAIN(TestSearchHabits)
#include "tst_searchhabits.moc"
