/*
 * Tests shared helpers: count and elapsed-time text, opening paths and links, the desktop
 * launcher, file-error messages, the version string and a list's width. init installs
 * ScriptedDialogs before each test function and keeps it in m_dialogs, and the tests then read the
 * message boxes and opened URLs it recorded instead of anything shown on screen. Tests that need
 * real files make a QTemporaryDir and write "@" in their data rows, which the test replaces with
 * that folder's path before use. The formatting tests set the default QLocale for one row and put
 * the C locale back afterwards.
 */
#include "common.h"
#include "desktoplauncher.h"
#include "scripteddialogs.h"
#include "widgetcommon.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

class CommonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void formatCount_data();
    void formatCount();
    void formatElapsed_data();
    void formatElapsed();
    void openInShell_data();
    void openInShell();
    void desktopLauncher_data();
    void desktopLauncher();
    void showFileError_data();
    void showFileError();
    void versionHasThreeParts();
    void fitListBoxExtent();

private:
    // Set in init to the object ScriptedDialogs::install returns; tests read its recorded messages
    // and opened URLs.
    ScriptedDialogs* m_dialogs = nullptr;
};

void CommonTest::init()
{
    // Qt calls init before every test function, so m_dialogs is set whenever a test reads it.
    m_dialogs = &ScriptedDialogs::install();
}

void CommonTest::formatCount_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << "en_US" << qint64(0) << "0";
    QTest::newRow("below a thousand") << "en_US" << qint64(999) << "999";
    QTest::newRow("thousand") << "en_US" << qint64(1000) << "1,000";
    QTest::newRow("millions") << "en_US" << qint64(1234567) << "1,234,567";
    QTest::newRow("negative") << "en_US" << qint64(-1234567) << "-1,234,567";
    // Five thousand million is beyond the 32-bit range, so the count must keep all 64 bits of the
    // qint64.
    QTest::newRow("beyond 32 bits") << "en_US" << qint64(5'000'000'000) << "5,000,000,000";
    QTest::newRow("German separator") << "de_DE" << qint64(1234567) << "1.234.567";
}

void CommonTest::formatCount()
{
    QFETCH(QString, locale);
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(FormatCount(value), text);
    // Puts the C locale back so later rows and tests format without the row's separators.
    QLocale::setDefault(QLocale::c());
}

void CommonTest::formatElapsed_data()
{
    QTest::addColumn<qint64>("nanoseconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("no time") << qint64(0) << "0.000";
    QTest::newRow("quarter second") << qint64(250'000'000) << "0.250";
    // 1,999,600,000 ns is 1999.6 ms, which rounds to 2000 ms and so shows as "2.000", not "1.999".
    QTest::newRow("rounds to nearest ms") << qint64(1'999'600'000) << "2.000";
    QTest::newRow("two and a half") << qint64(2'500'000'000) << "2.500";
    // Minutes come before the seconds as one more dot-separated part: 60 s shows as "1.0.000" and
    // 65.25 s as "1.5.250".
    QTest::newRow("one minute") << qint64(60'000'000'000) << "1.0.000";
    QTest::newRow("minute and seconds") << qint64(65'250'000'000) << "1.5.250";
    QTest::newRow("hour, no minutes") << qint64(3'601'000'000'000) << "1.1.000";
    QTest::newRow("hour and minutes") << qint64(3'723'004'000'000) << "1.2.3.004";
}

void CommonTest::formatElapsed()
{
    QFETCH(qint64, nanoseconds);
    QFETCH(QString, text);
    QCOMPARE(FormatElapsed(std::chrono::nanoseconds(nanoseconds)), text);
}

void CommonTest::openInShell_data()
{
    QTest::addColumn<QString>("path"); // "@" stands for the temporary folder
    QTest::addColumn<bool>("explore");
    QTest::addColumn<bool>("desktopSucceeds");
    QTest::addColumn<QString>("failure"); // empty: no message expected

    QTest::newRow("existing file") << "@/prices.txt" << false << true << "";
    QTest::newRow("existing folder") << "@" << true << true << "";
    QTest::newRow("missing file") << "@/gone.txt" << false << true << "Unable to launch file: '@/gone.txt'";
    QTest::newRow("missing folder") << "@/gone" << true << true << "Unable to launch directory: '@/gone'";
    // The file exists, but the scripted desktop refuses to open it, which must give the same
    // message as a missing file.
    QTest::newRow("desktop refuses") << "@/prices.txt" << false << false
                                     << "Unable to launch file: '@/prices.txt'";
    QTest::newRow("mail link") << "mailto:sales@example.com?subject=Tolvane" << false << true << "";
}

void CommonTest::openInShell()
{
    QFETCH(QString, path);
    QFETCH(bool, explore);
    QFETCH(bool, desktopSucceeds);
    QFETCH(QString, failure);

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("prices.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // "@" is replaced in both the path and the expected message, so the message quotes the real
    // folder path.
    path.replace(QLatin1Char('@'), dir.path());
    failure.replace(QLatin1Char('@'), dir.path());
    m_dialogs->setOpenUrlResult(desktopSucceeds);

    // OpenInShell returns true exactly for rows that expect no message.
    QCOMPARE(OpenInShell(path, explore), failure.isEmpty());
    if (failure.isEmpty()) {
        QCOMPARE(m_dialogs->messages.size(), 0);
        QCOMPARE(m_dialogs->openedUrls.size(), 1);
        // A mailto link is checked as the whole URL, and a path as the local file the URL stands
        // for.
        if (path.startsWith(QStringLiteral("mailto:")))
            QCOMPARE(m_dialogs->openedUrls[0].toString(), path);
        else
            QCOMPARE(m_dialogs->openedUrls[0].toLocalFile(), path);
    } else {
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages[0].text, failure);
        QCOMPARE(m_dialogs->messages[0].title, ApplicationTitle());
        QCOMPARE(m_dialogs->messages[0].icon, MessageIcon::Information);
    }
}

void CommonTest::desktopLauncher_data()
{
    QTest::addColumn<QString>("script"); // the opener's body after it has noted its argument
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("given"); // what the opener is handed; "@" the temporary folder

    QTest::newRow("mail program found")
        << "exit 0"
        << "mailto:sales@example.com?subject=Tolvane" << true << "mailto:sales@example.com?subject=Tolvane";
    QTest::newRow("no mail program set up")
        << "exit 3"
        << "mailto:sales@example.com" << false << "mailto:sales@example.com";
    QTest::newRow("opener failed") << "exit 4"
                                   << "https://example.com/a%20b" << false << "https://example.com/a%20b";
    // The opener kills its own shell, so it ends on a signal and the launch counts as failed.
    QTest::newRow("opener killed") << "kill -9 $$"
                                   << "https://example.com" << false << "https://example.com";
    // The opener is still running after the 1000 ms limit, and the launcher counts that as opened.
    QTest::newRow("opener stays with the program it started")
        << "exec sleep 3"
        << "https://example.com" << true << "https://example.com";
    // The space in the file name shows that a file URL reaches the opener as a plain local path,
    // not as an encoded URL.
    QTest::newRow("file handed over as a path") << "exit 0"
                                                << "file://@/prices list.txt" << true << "@/prices list.txt";
}

void CommonTest::desktopLauncher()
{
    QFETCH(QString, script);
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QFETCH(QString, given);
    QTemporaryDir dir;
    address.replace(QLatin1Char('@'), dir.path());
    given.replace(QLatin1Char('@'), dir.path());
    const QString noted = dir.filePath(QStringLiteral("given.txt"));
    const QString opener = dir.filePath(QStringLiteral("opener"));
    QFile file(opener);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The opener script first writes its first argument to given.txt, then runs the row's body;
    // arg fills %1 and %2.
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n%2\n").arg(noted, script).toUtf8());
    file.close();
    // Owner execute permission lets the script be started directly through its #! line.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QCOMPARE(DesktopLauncher(opener, std::chrono::milliseconds(1000)).open(QUrl(address)), opened);
    const auto handedOver = [&] {
        QFile argument(noted);
        return argument.open(QIODevice::ReadOnly) ? QString::fromUtf8(argument.readAll()) : QString();
    };
    // QTRY_COMPARE polls until given.txt holds the expected text, so the check does not rely on
    // the opener having written it when open returns.
    QTRY_COMPARE(handedOver(), given);
    // An opener that does not exist must make open return false.
    QVERIFY(!DesktopLauncher(dir.filePath(QStringLiteral("missing")), std::chrono::milliseconds(300))
                 .open(QUrl(address)));
}

void CommonTest::showFileError_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    QTest::newRow("own title") << "Save Results" << "Save Results";
    QTest::newRow("application title") << "Tolvane Desk" << "Tolvane Desk";
}

void CommonTest::showFileError()
{
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    // The wait cursor is pushed twice; the check after ShowFileError needs no override left, so
    // the call must remove all of them.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ShowFileError(QStringLiteral("Unable to write 'a.csv'"), title);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(m_dialogs->messages.size(), 1);
    // ShowFileError adds a fixed second line about use or permission after the caller's text.
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("Unable to write 'a.csv'\nThe file may be in use or permission is denied"));
    QCOMPARE(m_dialogs->messages[0].title, shownTitle);
    QCOMPARE(m_dialogs->messages[0].icon, MessageIcon::Error);
}

void CommonTest::versionHasThreeParts()
{
    const QStringList parts = VersionString().split(QLatin1Char('.'));
    QCOMPARE(parts.size(), 3);
    for (const QString& part : parts) {
        bool ok = false;
        part.toInt(&ok);
        QVERIFY(ok);
    }
}

void CommonTest::fitListBoxExtent()
{
    QListWidget list;
    // An empty list gives just the 10 extra pixels; with items it is the widest text's advance
    // plus 10.
    QCOMPARE(FitListBoxExtent(list), 10);
    list.addItems({QStringLiteral("a.txt"), QStringLiteral("a much longer catalog name.txt")});
    const int wide = QFontMetrics(list.font()).horizontalAdvance(QStringLiteral("a much longer catalog name.txt"));
    QCOMPARE(FitListBoxExtent(list), wide + 10);
}

QTEST_MAIN(CommonTest)
#include "tst_common.moc"
