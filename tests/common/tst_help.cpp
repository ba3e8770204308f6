/*
 * Drives the help through CallHtmlHelp and checks what ActiveHelpWindow then shows: which page a
 * context number or a contents request opens, that one window serves every call, how its Back,
 * Forward and Contents buttons move, and that it stays usable beside a modal dialog. Each test
 * gets a freshly shown main window and installs the scripted dialogs. Cleanup deletes that window,
 * which must take the help window with it, and fails the test if any message was recorded. The
 * pages in the help source folder are also read directly, to check every link and anchor.
 */
#include "help.h"
#include "helpwindow.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

namespace {

// Gives an empty string when no help window is active, so a comparison with a page name fails
// instead of crashing.
QString shownFileName()
{
    HelpWindow* window = ActiveHelpWindow();
    return window ? QFileInfo(window->currentPage().toLocalFile()).fileName() : QString();
}

// Gives bare file names, without their folder, and only of the HTML pages, so the stylesheet and
// other files are not listed.
QStringList helpPages()
{
    return QDir(QStringLiteral(TOLVANE_HELP_SOURCE)).entryList({QStringLiteral("*.html")}, QDir::Files);
}

// An empty string stands for a page that cannot be opened; everyLinkResolves treats an empty page
// as a failure.
QString readPage(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Finds the first tool button whose text matches exactly, or null; renaming a button's text breaks
// these lookups.
QToolButton* button(HelpWindow* window, const QString& text)
{
    const auto buttons = window->findChildren<QToolButton*>();
    for (QToolButton* b : buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class HelpTest : public QObject
{
    Q_OBJECT

private:
    // Made afresh in init and deleted in cleanup, so every test starts without a help window.
    QWidget* m_mainWindow = nullptr;
    ScriptedDialogs* m_dialogs = nullptr;

private Q_SLOTS:
    void init()
    {
        // Installed before each test; cleanup reads the messages it recorded.
        m_dialogs = &ScriptedDialogs::install();
        m_mainWindow = new QWidget;
        m_mainWindow->show();
    }

    void cleanup()
    {
        // A help call must fail quietly, so any message recorded during the test fails it here.
        QVERIFY(m_dialogs->messages.isEmpty());
        delete m_mainWindow; // takes the help window with it
        m_mainWindow = nullptr;
        // Once its owner is gone, no help window may stay active, or it would leak into the next
        // test.
        QVERIFY(!ActiveHelpWindow());
    }

    void contentsPageLiesBesideTheProgram()
    {
        const QString path = HelpFilePath();
        // HelpFilePath must name index.html in a help folder directly beside the running test
        // program.
        QVERIFY2(path.endsWith(QStringLiteral("/help/index.html")), qPrintable(path));
        QCOMPARE(QFileInfo(path).absolutePath(), QCoreApplication::applicationDirPath() + "/help");
        QVERIFY(QFileInfo::exists(path));
        // The program built beside this test finds its own copy as well.
        QVERIFY(QFileInfo::exists(QStringLiteral(TOLVANE_PROGRAM_DIR "/help/index.html")));
    }

    void contextNumberOpensItsTopic_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("page");
        QTest::newRow("price change") << HelpContextPriceChange << "pricechange.html";
        QTest::newRow("options") << HelpContextOptions << "options.html";
        QTest::newRow("synonym editor") << HelpContextSynonymEditor << "synonymeditor.html";
        // The bare number the dialogs send must land on the same page as the named synonym editor
        // context.
        QTest::newRow("numbers as the dialogs send them") << 1002 << "synonymeditor.html";
    }

    void contextNumberOpensItsTopic()
    {
        QFETCH(int, context);
        QFETCH(QString, page);

        QVERIFY(CallHtmlHelp(m_mainWindow, HelpContext, context));
        QCOMPARE(shownFileName(), page);
        // The window must be shown and not modal, and its browser must have loaded content.
        QVERIFY(ActiveHelpWindow()->isVisible());
        QVERIFY(!ActiveHelpWindow()->isModal());
        QVERIFY(!ActiveHelpWindow()->browser()->document()->isEmpty());
    }

    void contentsShowsTheContentsPage()
    {
        // Asking for the contents, with 0 as the number, opens index.html.
        QVERIFY(CallHtmlHelp(m_mainWindow, DisplayContents, 0));
        QCOMPARE(shownFileName(), QStringLiteral("index.html"));
    }

    void unknownContextShowsNothing_data()
    {
        QTest::addColumn<int>("context");
        // Values around the known context numbers: 999 and 1003 lie just outside them, as do 0 and
        // -1.
        QTest::newRow("zero") << 0;
        QTest::newRow("just below") << 999;
        QTest::newRow("just above") << 1003;
        QTest::newRow("negative") << -1;
    }

    void unknownContextShowsNothing()
    {
        QFETCH(int, context);
        QVERIFY(!CallHtmlHelp(m_mainWindow, HelpContext, context));
        // An unknown number opens no window at all, not even an empty one.
        QVERIFY(!ActiveHelpWindow());
        // cleanup() checks that no message was shown
    }

    void missingPageShowsNothing()
    {
        const QString page = HelpTopicPath(HelpContextOptions);
        const QString parked = page + QStringLiteral(".parked");
        // The page is moved aside and put back before any check, so a failed check cannot leave it
        // missing for the tests that follow.
        QVERIFY(QFile::rename(page, parked));
        const bool shown = CallHtmlHelp(m_mainWindow, HelpContext, HelpContextOptions);
        QVERIFY(QFile::rename(parked, page));

        QVERIFY(!shown);
        QVERIFY(!ActiveHelpWindow());
    }

    void oneWindowServesEveryCall()
    {
        QVERIFY(CallHtmlHelp(m_mainWindow, DisplayContents, 0));
        HelpWindow* first = ActiveHelpWindow();
        // Closing only hides the window; the next call must show that same window again rather
        // than make a second one.
        first->close();

        QVERIFY(CallHtmlHelp(m_mainWindow, HelpContext, HelpContextPriceChange));
        QCOMPARE(ActiveHelpWindow(), first);
        QVERIFY(first->isVisible());
        QCOMPARE(shownFileName(), QStringLiteral("pricechange.html"));

        int helpWindows = 0;
        // Counts the help windows among all top-level widgets; after both calls there must be
        // exactly one.
        for (QWidget* w : QApplication::topLevelWidgets())
            helpWindows += qobject_cast<HelpWindow*>(w) != nullptr;
        QCOMPARE(helpWindows, 1);
    }

    void buttonsMoveThroughTheVisitedPages()
    {
        QVERIFY(CallHtmlHelp(m_mainWindow, DisplayContents, 0));
        QVERIFY(CallHtmlHelp(m_mainWindow, HelpContext, HelpContextOptions));
        HelpWindow* window = ActiveHelpWindow();
        QToolButton* back = button(window, QStringLiteral("Back"));
        QToolButton* forward = button(window, QStringLiteral("Forward"));
        QToolButton* contents = button(window, QStringLiteral("Contents"));
        QVERIFY(back && forward && contents);

        // After contents and then options, only Back has somewhere to go; Forward becomes usable
        // once Back has been used.
        QVERIFY(back->isEnabled());
        QVERIFY(!forward->isEnabled());
        back->click();
        QCOMPARE(shownFileName(), QStringLiteral("index.html"));
        QVERIFY(forward->isEnabled());
        forward->click();
        QCOMPARE(shownFileName(), QStringLiteral("options.html"));
        contents->click();
        QCOMPARE(shownFileName(), QStringLiteral("index.html"));
    }

    void everyLinkResolves_data()
    {
        QTest::addColumn<QString>("page");
        const QStringList pages = helpPages();
        // A missing index.html fails the data function and so the whole test; each page then gets
        // its own row named after it.
        QVERIFY(pages.contains(QStringLiteral("index.html")));
        for (const QString& page : pages)
            QTest::newRow(qPrintable(page)) << page;
    }

    void everyLinkResolves()
    {
        QFETCH(QString, page);
        const QDir folder(QStringLiteral(TOLVANE_HELP_SOURCE));
        const QString html = readPage(folder.filePath(page));
        QVERIFY(!html.isEmpty());

        static const QRegularExpression reference(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""));
        int links = 0;
        // The loop's increment counts each match, so a page with no reference at all fails the
        // check after the loop.
        for (auto it = reference.globalMatch(html); it.hasNext(); ++links) {
            const QString link = it.next().captured(1);
            // A colon marks a scheme such as http: or file:, so every reference must stay inside
            // the help folder.
            QVERIFY2(!link.contains(QLatin1Char(':')),
                     qPrintable(page + ": links outside the help: " + link));
            // A link splits at its first # into a file and an anchor; an empty file part, as in
            // #top, means the page itself.
            const QString file = link.section(QLatin1Char('#'), 0, 0);
            const QString anchor = link.section(QLatin1Char('#'), 1);
            const QString target = file.isEmpty() ? folder.filePath(page) : folder.filePath(file);
            QVERIFY2(QFileInfo(target).isFile(), qPrintable(page + ": broken link " + link));
            // The anchor must appear on the target page as an id attribute in double quotes.
            if (!anchor.isEmpty())
                QVERIFY2(readPage(target).contains(QStringLiteral("id=\"%1\"").arg(anchor)),
                         qPrintable(page + ": missing anchor " + link));
        }
        QVERIFY2(links > 0, "every page links at least to the stylesheet");
    }

    void everyTopicLinksBackToContents()
    {
        // index.html is the contents page itself, so only the topic pages must link back to it.
        for (const QString& page : helpPages()) {
            if (page == QLatin1String("index.html"))
                continue;
            const QString html = readPage(QDir(QStringLiteral(TOLVANE_HELP_SOURCE)).filePath(page));
            QVERIFY2(html.contains(QStringLiteral("href=\"index.html\"")), qPrintable(page));
        }
    }

    // The dialogs ask for help as themselves (Options, Synonym Editor) or for the main window
    // (Change Prices); either way the help takes clicks while the dialog is up.
    void helpIsUsableWhileADialogIsModal_data()
    {
        QTest::addColumn<bool>("askedByTheDialog");
        QTest::addColumn<bool>("openBefore");
        QTest::newRow("asked by the dialog") << true << false;
        QTest::newRow("asked for the dialog's owner") << false << false;
        QTest::newRow("open before the dialog, asked by it") << true << true;
        QTest::newRow("open before the dialog, asked for its owner") << false << true;
    }

    void helpIsUsableWhileADialogIsModal()
    {
        QFETCH(bool, askedByTheDialog);
        QFETCH(bool, openBefore);
        // In the last two rows the help window already exists before the dialog blocks its owner.
        if (openBefore)
            QVERIFY(CallHtmlHelp(m_mainWindow, DisplayContents));
        auto* dialog = new QDialog(m_mainWindow);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(dialog));

        // The help is asked for either by the dialog itself or for the main window the dialog
        // blocks.
        QVERIFY(CallHtmlHelp(askedByTheDialog ? static_cast<QWidget*>(dialog) : m_mainWindow, HelpContext,
                             HelpContextOptions));
        HelpWindow* help = ActiveHelpWindow();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QCOMPARE(shownFileName(), QStringLiteral("options.html"));
        // A click through the window system, as the user's: a window the dialog blocks drops it.
        QToolButton* contents = button(help, QStringLiteral("Contents"));
        // The click is sent to the window handle at the button's position, so it passes through
        // the same modal blocking as a user's click; QAbstractButton::click would skip that
        // blocking.
        QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {},
                          contents->mapTo(help, contents->rect().center()));
        QCOMPARE(shownFileName(), QStringLiteral("index.html"));

        // Once the dialog is done the help stays open, back with the window below it.
        dialog->accept();
        // Once the dialog is accepted, the help's parent is the main window again, so deleting the
        // dialog below leaves the help alive.
        QCOMPARE(help->parentWidget(), m_mainWindow);
        QVERIFY(help->isVisible());
        delete dialog;
        QCOMPARE(ActiveHelpWindow(), help);
    }

    void helpFollowsAModalDialog()
    {
        QVERIFY(CallHtmlHelp(m_mainWindow, DisplayContents));
        HelpWindow* first = ActiveHelpWindow();
        // A modal dialog blocks the main window and its windows; its Help must still be usable.
        auto* dialog = new QDialog(m_mainWindow);
        dialog->setModal(true);
        dialog->show();
        QVERIFY(CallHtmlHelp(dialog, HelpContext, HelpContextOptions));
        QCOMPARE(ActiveHelpWindow(), first);
        // The existing window is moved under the modal dialog instead of a new one being made.
        QCOMPARE(first->parentWidget(), static_cast<QWidget*>(dialog));
        QVERIFY(first->isVisible());
        QCOMPARE(shownFileName(), QStringLiteral("options.html"));
        delete dialog; // the help window goes with its owner; the next call makes a new one
        QVERIFY(!ActiveHelpWindow());
        // A new window is made for the main window, and cleanup then deletes it with its owner.
        QVERIFY(CallHtmlHelp(m_mainWindow, DisplayContents));
    }
};

// QTEST_MAIN gives the test a QApplication, since the help is made of widgets.
QTEST_MAIN(HelpTest)
#include "tst_help.moc"
