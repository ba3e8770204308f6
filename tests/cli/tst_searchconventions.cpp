/*
 * Starts the built search program as a child process in a temporary directory of small catalogs
 * and compares its exit code, standard output and standard error with expected bytes. Every
 * process starts in run(), which fixes the environment first (colour variables removed, TERM set)
 * so the expected escapes do not depend on the user's shell, and then applies each row's own
 * settings. search() sends the output through pipes; searchOnTerminal() wraps the same command in
 * script so standard output is a pseudo-terminal. initTestCase() writes the catalogs once, and
 * every test only reads them. JSON output is checked by a separate Python interpreter, not by this
 * code's own parsing.
 */
#include "processoutcome.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// tolvane-search's command-line manners: short usage errors, --version, -l, --json read by Python's
// json module, and colour on a terminal (a pseudo-terminal from script(1)) but never through a pipe.
class TestSearchConventions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void usageErrorIsOneLine_data();
    void usageErrorIsOneLine();
    void version();
    void filesWithMatches_data();
    void filesWithMatches();
    void jsonReadByPython_data();
    void jsonReadByPython();
    void colorOnTerminal_data();
    void colorOnTerminal();
    void colorThroughPipe_data();
    void colorThroughPipe();

private:
    ProcessOutcome run(const QString& program, const QStringList& arguments, const QStringList& environment);
    ProcessOutcome search(const QStringList& arguments, const QStringList& environment = {});
    ProcessOutcome searchOnTerminal(const QStringList& arguments, const QStringList& environment);
    void write(const QString& name, const QByteArray& content);

    // The catalogs live here and every process runs here, so relative catalog names in the rows
    // resolve to them.
    QTemporaryDir m_dir;
};

namespace {
// The escapes grep writes around a coloured part.
QByteArray colored(const QByteArray& sgr, const QByteArray& text)
{
    // Opening SGR escape with the given parameters, an erase-to-end-of-line, the text, a reset and
    // another erase; colored("32", "1") wraps the line number 1.
    return "\x1b[" + sgr + "m\x1b[K" + text + "\x1b[m\x1b[K";
}
} // namespace

void TestSearchConventions::initTestCase()
{
    // The catalogs below cannot be written if the directory could not be created.
    QVERIFY(m_dir.isValid());
    // Both prices.txt and more.txt hold kettle and teapot, which several rows rely on to get
    // matches from more than one catalog; none.txt never matches.
    write(QStringLiteral("prices.txt"), "Stainless Kettle 12.50\n"
                                        "teapot 9.00\n"
                                        "sofa 300.00\n");
    write(QStringLiteral("more.txt"), "kettle lid 2.00\n"
                                      "\xf0\x9f\x8d\xb5 teapot, green 7.00\n");
    write(QStringLiteral("none.txt"), "toaster 20.00\n");
    // The same word written with different bytes on each line; the JSON and terminal rows expect
    // the one keyword to match both lines.
    write(QStringLiteral("cafe.txt"), "caf\xe9 noir 2.00\n"
                                      "caf\xc3\xa9 au lait 3.00\n");
}

void TestSearchConventions::write(const QString& name, const QByteArray& content)
{
    QFile file(m_dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A short write would leave a catalog the later expectations do not fit.
    QCOMPARE(file.write(content), content.size());
}

ProcessOutcome TestSearchConventions::search(const QStringList& arguments, const QStringList& environment)
{
    return run(QStringLiteral(TOLVANE_SEARCH_EXECUTABLE), arguments, environment);
}

// The program with a terminal's TERM and none of the user's colour settings, plus the environment given.
ProcessOutcome TestSearchConventions::run(const QString& program, const QStringList& arguments,
                                          const QStringList& environment)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    // Starts from the test's own environment so the program still finds what it needs to run.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("NO_COLOR"));
    env.remove(QStringLiteral("GREP_COLORS"));
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm"));
    for (const QString& setting : environment)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    return FinishProcess(process);
}

// Runs tolvane-search with its standard output on a pseudo-terminal: script(1) (util-linux, Debian
// bsdutils) gives it one and copies what it writes (line ends as the terminal makes them, CR LF).
ProcessOutcome TestSearchConventions::searchOnTerminal(const QStringList& arguments,
                                                       const QStringList& environment)
{
    QStringList command{QStringLiteral(TOLVANE_SEARCH_EXECUTABLE)};
    command += arguments;
    // script hands the line to a shell; single quotes keep wildcards such as st*ess from being
    // expanded by that shell.
    for (QString& word : command)
        word = u'\'' + word + u'\'';
    // The terminal would show the counts on standard error too: they are left out.
    const QString line = command.join(u' ') + QStringLiteral(" 2>/dev/null");
    // -q keeps script's own messages out, -e returns the program's exit code, -c gives the
    // command, and /dev/null discards the typescript file.
    return run(QStringLiteral("script"), {QStringLiteral("-qec"), line, QStringLiteral("/dev/null")}, environment);
}

void TestSearchConventions::usageErrorIsOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("error");
    const QString k = QStringLiteral("-k");
    const QString prices = QStringLiteral("prices.txt");
    // A misspelled option, a -k with no value, no catalog at all, a bad --color value and three
    // option pairs that exclude each other.
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--colr"), k, QStringLiteral("a"), prices}
                                    << QByteArray("unknown option --colr");
    QTest::newRow("missing value") << QStringList{prices, k} << QByteArray("-k needs a value");
    QTest::newRow("no catalog") << QStringList{k, QStringLiteral("a")} << QByteArray("no catalog given");
    QTest::newRow("colour not known")
        << QStringList{QStringLiteral("--color=sometimes"), k, QStringLiteral("a"), prices}
        << QByteArray("--color must be auto, always or never, not 'sometimes'");
    QTest::newRow("-l with --count") << QStringList{QStringLiteral("-l"), QStringLiteral("--count"), k,
                                                    QStringLiteral("a"), prices}
                                     << QByteArray("-l and --count cannot be used together");
    QTest::newRow("--json with -l") << QStringList{QStringLiteral("--json"), QStringLiteral("-l"), k,
                                                   QStringLiteral("a"), prices}
                                    << QByteArray("-l and --json cannot be used together");
    QTest::newRow("--json with --save")
        << QStringList{QStringLiteral("--json"),  QStringLiteral("--save"),
                       QStringLiteral("out.csv"), QStringLiteral("--format"),
                       QStringLiteral("csv"),     k,
                       QStringLiteral("a"),       prices}
        << QByteArray("--json is for the printed matches, not for --save or --append");
}

void TestSearchConventions::usageErrorIsOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, error);
    const ProcessOutcome outcome = search(arguments);
    // Usage errors exit with 2, print nothing on standard output, and write the message followed
    // by the help hint.
    QCOMPARE(outcome.exitCode, 2);
    QCOMPARE(outcome.out, QByteArray());
    QCOMPARE(outcome.err,
             "tolvane-search: " + error + "\nTry 'tolvane-search --help' for more information.\n");
}

void TestSearchConventions::version()
{
    for (const QString& option : {QStringLiteral("--version"), QStringLiteral("-V")}) {
        // The long and short forms must print the same single line, taken from the version fixed
        // at build time.
        const ProcessOutcome outcome = search({option});
        QCOMPARE(outcome.exitCode, 0);
        QCOMPARE(outcome.out, QByteArray("tolvane-search " TOLVANE_VERSION_STRING "\n"));
        QCOMPARE(outcome.err, QByteArray());
    }
}

void TestSearchConventions::filesWithMatches_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    const QString k = QStringLiteral("-k");
    // Two relative names and one absolute path, to show that each catalog is printed as it was
    // given.
    const QStringList catalogs{QStringLiteral("prices.txt"), QStringLiteral("none.txt"),
                               m_dir.filePath(QStringLiteral("more.txt"))};
    // Named as given, in search order (byte order of the file names), each once however many matches.
    QTest::newRow("two of three") << QStringList{QStringLiteral("-l"), k, QStringLiteral("teapot")} + catalogs
                                  << 0
                                  << (m_dir.filePath(QStringLiteral("more.txt")).toUtf8() + "\nprices.txt\n");
    QTest::newRow("long option, one catalog")
        << QStringList{QStringLiteral("--files-with-matches"), k, QStringLiteral("sofa")} + catalogs << 0
        << QByteArray("prices.txt\n");
    // No catalog matches: exit code 1 and no output.
    QTest::newRow("none") << QStringList{QStringLiteral("-l"), k, QStringLiteral("armchair")} + catalogs << 1
                          << QByteArray();
}

void TestSearchConventions::filesWithMatches()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    const ProcessOutcome outcome = search(arguments);
    QCOMPARE(outcome.exitCode, exitCode);
    QCOMPARE(outcome.out, out);
}

void TestSearchConventions::jsonReadByPython_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("read");
    const QString k = QStringLiteral("-k");
    // number|line|catalog|record|[(start, length, text)] as Python reads each object; every span's
    // text is the record's characters at start, start + length.
    QTest::newRow("matches numbered across catalogs")
        << QStringList{QStringLiteral("--json"),
                       k,
                       QStringLiteral("ket*le"),
                       QStringLiteral("--or"),
                       k,
                       QStringLiteral("teapot"),
                       QStringLiteral("prices.txt"),
                       QStringLiteral("more.txt")}
        << QStringLiteral("1|1|more.txt|kettle lid 2.00|[(0, 3, 'ket'), (4, 2, 'le')]\n"
                          "2|2|more.txt|\U0001F375 teapot, green 7.00|[(2, 6, 'teapot')]\n"
                          "3|1|prices.txt|Stainless Kettle 12.50|[(10, 3, 'Ket'), (14, 2, 'le')]\n"
                          "4|2|prices.txt|teapot 9.00|[(0, 6, 'teapot')]\n");
    QTest::newRow("Windows-1252 and UTF-8 records")
        << QStringList{QStringLiteral("--json"), k, QStringLiteral("caf\u00e9"), QStringLiteral("cafe.txt")}
        << QStringLiteral("1|1|cafe.txt|caf\u00e9 noir 2.00|[(0, 4, 'caf\u00e9')]\n"
                          "2|2|cafe.txt|caf\u00e9 au lait 3.00|[(0, 4, 'caf\u00e9')]\n");
    QTest::newRow("pieces between wildcards, two keywords")
        << QStringList{QStringLiteral("--json"),    k, QStringLiteral("st*ess"), k, QStringLiteral("12"),
                       QStringLiteral("prices.txt")}
        << QStringLiteral(
               "1|1|prices.txt|Stainless Kettle 12.50|[(0, 2, 'St'), (6, 3, 'ess'), (17, 2, '12')]\n");
}

void TestSearchConventions::jsonReadByPython()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, read);
    const ProcessOutcome outcome = search(arguments);
    QCOMPARE(outcome.exitCode, 0);

    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes print write UTF-8 whatever the locale, matching the fromUtf8 decoding below.
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    python.setProcessEnvironment(env);
    // The script checks that each line is one JSON object with exactly these five keys and that
    // every span's text equals its slice of the record, then prints the fields joined by '|'. A
    // failed assertion exits non-zero with a traceback, which QVERIFY2 shows.
    python.start(QStringLiteral(TOLVANE_PYTHON3),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json, sys\n"
                                 "for line in sys.stdin.buffer.read().decode('utf-8').splitlines():\n"
                                 "    o = json.loads(line)\n"
                                 "    assert set(o) == {'number', 'line', 'catalog', 'record', 'spans'}, o\n"
                                 "    spans = [(s['start'], s['length'], s['text']) for s in o['spans']]\n"
                                 "    for start, length, text in spans:\n"
                                 "        assert o['record'][start:start + length] == text, (o, text)\n"
                                 "    print('%d|%d|%s|%s|%r' % (o['number'], o['line'], o['catalog'], "
                                 "o['record'], spans))\n")});
    python.write(outcome.out);
    // Closing standard input lets the script's read() return.
    python.closeWriteChannel();
    const ProcessOutcome parsed = FinishProcess(python);
    QVERIFY2(parsed.exitCode == 0, parsed.err.constData());
    QCOMPARE(QString::fromUtf8(parsed.out), read);
}

void TestSearchConventions::colorOnTerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("out");
    const QString k = QStringLiteral("-k");
    // The tab between fields is coloured too; plain is the uncoloured line with the CR LF the
    // terminal produces.
    const QByteArray tab = colored("36", "\t");
    const QByteArray plain = "1\tprices.txt\tteapot 9.00\r\n";
    const QStringList teapot{k, QStringLiteral("teapot"), QStringLiteral("prices.txt")};

    QTest::newRow("auto: numbers, catalog, separators and the match")
        << teapot << QStringList()
        << (colored("32", "1") + tab + colored("35", "prices.txt") + tab + colored("01;31", "teapot") +
            " 9.00\r\n");
    QTest::newRow("always") << QStringList{QStringLiteral("--color=always")} + teapot << QStringList()
                            << (colored("32", "1") + tab + colored("35", "prices.txt") + tab +
                                colored("01;31", "teapot") + " 9.00\r\n");
    QTest::newRow("never") << QStringList{QStringLiteral("--color=never")} + teapot << QStringList() << plain;
    // NO_COLOR and a dumb TERM turn colour off just as --color=never does.
    QTest::newRow("NO_COLOR") << teapot << QStringList{QStringLiteral("NO_COLOR=1")} << plain;
    QTest::newRow("dumb terminal") << teapot << QStringList{QStringLiteral("TERM=dumb")} << plain;
    QTest::newRow("GREP_COLORS, an empty one off, an unsafe one ignored")
        << teapot << QStringList{QStringLiteral("GREP_COLORS=ms=04;32:fn=\x1b]0;x:ln=:se=33")}
        << ("1" + colored("33", "\t") + colored("35", "prices.txt") + colored("33", "\t") +
            colored("04;32", "teapot") + " 9.00\r\n");
    QTest::newRow("line numbers, every piece between wildcards")
        << QStringList{QStringLiteral("-n"), k, QStringLiteral("st*ess"), QStringLiteral("prices.txt")}
        << QStringList()
        << (colored("32", "1") + tab + colored("32", "1") + tab + colored("35", "prices.txt") + tab +
            colored("01;31", "St") + "ainl" + colored("01;31", "ess") + " Kettle 12.50\r\n");
    QTest::newRow("UTF-8, Windows-1252 and a character outside the basic plane")
        << QStringList{k,
                       QStringLiteral("caf\u00e9"),
                       QStringLiteral("--or"),
                       k,
                       QStringLiteral("green"),
                       QStringLiteral("cafe.txt"),
                       QStringLiteral("more.txt")}
        << QStringList()
        << (colored("32", "1") + tab + colored("35", "cafe.txt") + tab + colored("01;31", "caf\xe9") +
            " noir 2.00\r\n" + colored("32", "2") + tab + colored("35", "cafe.txt") + tab +
            colored("01;31", "caf\xc3\xa9") + " au lait 3.00\r\n" + colored("32", "3") + tab +
            colored("35", "more.txt") + tab + "\xf0\x9f\x8d\xb5 teapot, " + colored("01;31", "green") +
            " 7.00\r\n");
    // -l prints only the coloured catalog name, with no tab; none.txt has no match and is left
    // out.
    QTest::newRow("-l") << QStringList{QStringLiteral("-l"), k, QStringLiteral("teapot"),
                                       QStringLiteral("prices.txt"), QStringLiteral("none.txt")}
                        << QStringList() << (colored("35", "prices.txt") + "\r\n");
}

void TestSearchConventions::colorOnTerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, out);
    // The exit code is the program's own, passed on by script -e.
    const ProcessOutcome outcome = searchOnTerminal(arguments, environment);
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(outcome.out, out);
}

void TestSearchConventions::colorThroughPipe_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("escapes");
    // Two catalogs with kettle, so every row prints output in which escapes could appear.
    const QStringList search{QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("prices.txt"),
                             QStringLiteral("more.txt")};
    QTest::newRow("auto") << search << false;
    QTest::newRow("bare --color is auto") << QStringList{QStringLiteral("--color")} + search << false;
    QTest::newRow("-l") << QStringList{QStringLiteral("-l")} + search << false;
    QTest::newRow("never") << QStringList{QStringLiteral("--colour=never")} + search << false;
    // --json never carries escapes, even when colour is forced.
    QTest::newRow("--json, even always")
        << QStringList{QStringLiteral("--json"), QStringLiteral("--color=always")} + search << false;
    // Through a pipe, only an explicit always colours the output.
    QTest::newRow("always") << QStringList{QStringLiteral("--color=always")} + search << true;
}

void TestSearchConventions::colorThroughPipe()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, escapes);
    const ProcessOutcome outcome = search(arguments);
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(!outcome.out.isEmpty());
    // Any escape byte anywhere in the output counts as colour.
    QCOMPARE(outcome.out.contains('\x1b'), escapes);
}

// Only a core application object is created; these tests start processes and open no windows.
QTEST_GUILESS_MAIN(TestSearchConventions)
#include "tst_searchconventions.moc"
