#include "processoutcome.h"
#include "singleinstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

// tolvane-desk started as a file manager's "Open With" starts it: the real executable, offscreen,
// with a runtime folder and a settings folder of its own. The files it is given land in the
// catalog list, ticked; a second start hands its files to the running window and ends.
class TestDeskStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void helpAndVersionWithoutDisplay_data();
    void helpAndVersionWithoutDisplay();
    void firstAndSecondStart_data();
    void firstAndSecondStart();
    void windowThatDoesNotAnswerIsNotDoubled();
    void terminationWithMessageBoxUp();
    void handOverMessage_data();
    void handOverMessage();

private:
    QProcessEnvironment environment() const;
    QString socketPath() const;
    QString write(const QString& name);
    bool waitForSocket(QProcess& first);
    QByteArray settings() const;

    std::unique_ptr<QTemporaryDir> m_home;
};

void TestDeskStart::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    for (const char* folder : {"runtime", "config", "data", "cache", "catalogs"})
        QVERIFY(QDir(m_home->path()).mkdir(QString::fromLatin1(folder)));
    // Qt uses a runtime folder only when it is the user's alone.
    QVERIFY(::chmod(QFile::encodeName(m_home->filePath(QStringLiteral("runtime"))).constData(), 0700) == 0);
}

QProcessEnvironment TestDeskStart::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home->path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home->filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home->filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QString TestDeskStart::socketPath() const
{
    return m_home->filePath(QStringLiteral("runtime/tolvane-desk-%1.socket").arg(::getuid()));
}

QString TestDeskStart::write(const QString& name)
{
    const QString path = m_home->filePath(QStringLiteral("catalogs/") + name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("kettle 12.50\nteapot 9.00\n") != 25)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

bool TestDeskStart::waitForSocket(QProcess& first)
{
    // The window listens once it is up; until then a second start would find nobody. (A file left
    // behind in the socket's place is no socket.)
    const QByteArray path = QFile::encodeName(socketPath());
    for (int i = 0; i < 600; ++i) {
        struct stat status = {};
        if (::stat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode))
            return true;
        if (first.waitForFinished(100))
            return false;
    }
    return false;
}

QByteArray TestDeskStart::settings() const
{
    QFile file(m_home->filePath(QStringLiteral("config/Fenwarde/TolvaneDesk.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestDeskStart::helpAndVersionWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << QByteArray("  -v, --version")
                            << QByteArray();
    QTest::newRow("-h with a file") << QStringList{QStringLiteral("-h"), QStringLiteral("prices.txt")} << 0
                                    << QByteArray("[FILE...]") << QByteArray();
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                               << QByteArray("tolvane-desk " TOLVANE_VERSION_STRING "\n") << QByteArray();
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")} << 2 << QByteArray()
                                    << QByteArray("tolvane-desk: Unknown option 'frobnicate'.\nTry "
                                                  "'tolvane-desk --help' for more information.\n");
}

void TestDeskStart::helpAndVersionWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    // An X11 program with no display to go to: the arguments are answered before any is needed.
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TOLVANE_DESK_EXECUTABLE), arguments);
    const ProcessOutcome outcome = FinishProcess(process);
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY2(outcome.out.contains(out), outcome.out.constData());
    QCOMPARE(outcome.err, err);
}

void TestDeskStart::firstAndSecondStart_data()
{
    QTest::addColumn<bool>("socketLeftBehind");
    QTest::newRow("a fresh runtime folder") << false;
    // A program that was killed leaves its socket file: the next one takes the name over.
    QTest::newRow("a socket left behind") << true;
}

void TestDeskStart::firstAndSecondStart()
{
    QFETCH(bool, socketLeftBehind);
    if (socketLeftBehind) {
        QFile stale(socketPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    const QString first1 = write(QStringLiteral("winter prices.txt"));
    const QString first2 = write(QStringLiteral("kettles.csv"));
    const QString second = write(QStringLiteral("teapots.txt"));

    QProcess first;
    first.setProcessEnvironment(environment());
    first.start(QStringLiteral(TOLVANE_DESK_EXECUTABLE), {first1, first2});
    QVERIFY(first.waitForStarted());
    QVERIFY2(waitForSocket(first), first.readAllStandardError().constData());

    // The second start names its file relative to its own folder, and is gone once handed over.
    QProcess later;
    later.setProcessEnvironment(environment());
    later.setWorkingDirectory(m_home->filePath(QStringLiteral("catalogs")));
    later.start(QStringLiteral(TOLVANE_DESK_EXECUTABLE),
                {QStringLiteral("teapots.txt"), QStringLiteral("gone.txt")});
    const ProcessOutcome handedOver = FinishProcess(later);
    QCOMPARE(handedOver.exitCode, 0);
    // A name that is not there is said on the terminal and never reaches the list.
    QVERIFY2(handedOver.err.contains("tolvane-desk: cannot add 'gone.txt': No such file or directory\n"),
             handedOver.err.constData());
    QCOMPARE(first.state(), QProcess::Running);

    // A session's end closes the window as File > Exit does: it writes its settings.
    QVERIFY(::kill(pid_t(first.processId()), SIGTERM) == 0);
    const ProcessOutcome closed = FinishProcess(first);
    QVERIFY2(closed.exitCode == 0, closed.err.constData());

    const QByteArray ini = settings();
    QVERIFY2(!ini.isEmpty(), "no settings written");
    // Each file once, ticked, in the order given; the second start's last.
    for (const auto& [n, path] : {std::pair{0, first1}, std::pair{1, first2}, std::pair{2, second}}) {
        QVERIFY2(ini.contains(QStringLiteral("List\\file%1=%2\n").arg(n).arg(path).toUtf8()),
                 ini.constData());
        QVERIFY2(ini.contains(QStringLiteral("List\\selected%1=1\n").arg(n).toUtf8()), ini.constData());
    }
    QVERIFY2(!ini.contains("List\\file3="), ini.constData());
}

void TestDeskStart::windowThatDoesNotAnswerIsNotDoubled()
{
    // Something listens in the window's place but never answers (a window stuck in a long task):
    // the start says so and ends instead of opening a second window.
    QLocalServer stuck;
    QVERIFY(stuck.listen(socketPath()));
    QProcess later;
    later.setProcessEnvironment(environment());
    later.start(QStringLiteral(TOLVANE_DESK_EXECUTABLE), {write(QStringLiteral("teapots.txt"))});
    const ProcessOutcome outcome = FinishProcess(later);
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.contains("Tolvane Desk is running but did not take the files"),
             outcome.err.constData());
    QVERIFY2(settings().isEmpty(), "a second window ran and wrote settings");
}

// A file named at the start that is not there is said in the window (a box, up until answered);
// SIGTERM with the box up still ends the program at once, with its settings written.
void TestDeskStart::terminationWithMessageBoxUp()
{
    const QString catalog = write(QStringLiteral("prices.txt"));
    QProcess first;
    first.setProcessEnvironment(environment());
    first.setWorkingDirectory(m_home->filePath(QStringLiteral("catalogs")));
    first.start(QStringLiteral(TOLVANE_DESK_EXECUTABLE), {catalog, QStringLiteral("missing.txt")});
    QVERIFY(first.waitForStarted());
    QVERIFY(waitForSocket(first));
    // The box comes up once the window's event loop runs.
    QVERIFY(!first.waitForFinished(500));

    QVERIFY(::kill(pid_t(first.processId()), SIGTERM) == 0);
    // Not a figure to meet, only a bound on a hang: the box used to hold the program for good.
    QVERIFY2(first.waitForFinished(10'000), "the program did not end with its box up");
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(first.readAllStandardError().contains("tolvane-desk: cannot add 'missing.txt'"));
    const QByteArray ini = settings();
    QVERIFY2(ini.contains(QStringLiteral("List\\file0=%1\n").arg(catalog).toUtf8()), ini.constData());
}

void TestDeskStart::handOverMessage_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("bad");
    QTest::addColumn<QStringList>("files");
    const QStringList two{QStringLiteral("/tmp/a b.txt"), QStringLiteral("/tmp/line\nbreak.csv")};
    QTest::newRow("two files") << SingleInstance::message(two) << true << false << two;
    QTest::newRow("no file: raise the window") << QByteArray("0\n") << true << false << QStringList();
    QTest::newRow("count not yet whole") << QByteArray("2") << false << false << QStringList();
    QTest::newRow("second path still coming")
        << QByteArray("2\n/tmp/a\0/tm", 12) << false << false << QStringList();
    QTest::newRow("count not a number") << QByteArray("two\n") << true << true << QStringList();
    QTest::newRow("negative count") << QByteArray("-1\n") << true << true << QStringList();
    QTest::newRow("more than the count") << QByteArray("1\n/a\0/b\0", 8) << true << true << QStringList();
    QTest::newRow("endless first line") << QByteArray(64, '7') << false << true << QStringList();
}

void TestDeskStart::handOverMessage()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, whole);
    QFETCH(bool, bad);
    QFETCH(QStringList, files);
    bool isBad = false;
    const std::optional<QStringList> read = SingleInstance::readMessage(message, &isBad);
    QCOMPARE(isBad, bad);
    QCOMPARE(read.has_value(), whole);
    if (whole && !bad)
        QCOMPARE(*read, files);
}

QTEST_GUILESS_MAIN(TestDeskStart)
#include "tst_deskstart.moc"
