/*
 * Drives the real main window through its menu bar as a user would, and checks the bar's layout,
 * that every item is wired to something, and what each command does when reached by mouse and by
 * keyboard. A Window fixture builds the main form with its synonym list and options dialogs and
 * installs scripted dialogs, so prompts are recorded rather than shown. run() executes one command
 * under a WhenModalOpens hook that notes and rejects any modal dialog, then reads the help window,
 * the recorded open requests and the form's visibility into an Outcome whose describe() text is
 * compared with the expected effect. init() deletes the registry and synonyms files before every
 * test, so no test sees another's settings. The about box, its links and the program icon are
 * checked on their own.
 */
#include "catalog.h"
#include "catalogmanager.h"
#include "common.h"
#include "help.h"
#include "helpwindow.h"
#include "keywordmanager.h"
#include "keywordpanel.h"
#include "linklabel.h"
#include "modaldialogs.h"
#include "programicon.h"
#include "registry.h"
#include "results.h"
#include "scripteddialogs.h"
#include "searchpanel.h"
#include "testfiles.h"
#include "tformabout.h"
#include "tformmain.h"
#include "tformoptions.h"
#include "tformsynonymeditor.h"
#include "tformsynonymlist.h"
#include "tkeyword.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The real main window with the dialogs the program creates beside it, and scripted message boxes.
struct Window
{
    // Members are initialised in declaration order, so the scripted dialogs are installed before
    // the form and the dialogs beside it are built.
    ScriptedDialogs& dialogs = ScriptedDialogs::install();
    TFormMain form;
    // Declared after form, so they are destroyed before it; a destroyed QObject leaves its parent,
    // and the form then has no child to delete twice.
    TFormSynonymList synonymList{&form};
    TFormOptions options{&form};
    // Holds the catalog files a test writes; it is removed with the Window at the end of each
    // test.
    QTemporaryDir dir;

    Window()
    {
        // The form does not create these dialogs itself; it uses the ones handed to it here.
        form.setSynonymList(&synonymList);
        form.setOptions(&options);
        form.show();
        // Key clicks aimed at the form only arrive once it is the active window.
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }

    // Captions are compared exactly, ampersand included, so "&Tools" matches and "Tools" does not;
    // an unknown title gives nullptr.
    QMenu* menu(const QString& title) const
    {
        for (QAction* action : form.menuBar()->actions()) {
            if (action->menu() && action->text() == title)
                return action->menu();
        }
        return nullptr;
    }

    void search(const QString& keyword)
    {
        TKeyword* box = form.frameKeywords->comboKeyword1;
        box->setFocus();
        // Selecting the old text first makes the typed keyword replace it instead of being
        // appended.
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), keyword);
        QTest::mouseClick(form.frameSearch->cmdSearch, Qt::LeftButton);
        // The run goes on after the click; the grid is filled once it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!CatalogManager::instance().isRunning(), 60'000);
    }

    // Row 0 is never read, so a grid holding only that row yields an empty list, which is what the
    // first search in synonymEditorOkChangesNextSearch expects.
    QStringList records() const
    {
        QStringList cells;
        for (int row = 1; row < Results::rowCount(); ++row)
            cells << Results::cell(2, row);
        return cells;
    }
};

// Lets the right-hand operand of ->* reach a protected member of QObject legally.
struct SignalReceivers : QObject
{
    // &SignalReceivers::receivers names QObject's protected receivers() through the derived class,
    // which is allowed, and yields a pointer of type int (QObject::*)(const char*) const that can
    // then be applied to any QObject. The signal must be given in SIGNAL() form.
    static int of(const QObject* object, const char* signal)
    {
        return (object->*&SignalReceivers::receivers)(signal);
    }
};

// Separators become "-", so a whole menu can be compared with one string list such as {"Tolvane
// &Help", "-", "&About Tolvane"}.
QStringList captions(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Which effect a menu command had, as the test sees it.
struct Outcome
{
    QString modal;    // class of the modal dialog that opened (closed again by the test)
    QString helpPage; // file shown in the help window
    // Number of file-open requests the scripted dialogs recorded during the command.
    int openDialogs = 0;
    bool windowClosed = false;

    // The first effect found wins, in the order below: a command that opened a modal dialog and
    // also showed help reads "modal ..." only. The texts are the ones in the outcome column of
    // commandsByMouseAndKeyboard_data.
    QString describe() const
    {
        if (!modal.isEmpty())
            return QStringLiteral("modal ") + modal;
        if (!helpPage.isEmpty())
            return QStringLiteral("help ") + helpPage;
        if (openDialogs > 0)
            return QStringLiteral("open dialog");
        if (windowClosed)
            return QStringLiteral("window closed");
        return QStringLiteral("nothing");
    }
};

// One key press of a keyboard route to a menu item; a route is a QList of these.
struct KeyStroke
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Tools > Synonym Editor... as a user works it: Add, type the new row's key and synonym, OK.
void addSynonymRow(TFormSynonymEditor* editor, QWidget* owner, bool* edited)
{
    // qobject_cast gives null when the dialog that opened is not the synonym editor, and this
    // check then stops the helper.
    QVERIFY(editor);
    // The editor must be owned by the main window, not be a top-level of its own.
    QCOMPARE(editor->parentWidget(), owner);
    QTRY_VERIFY(editor->isActiveWindow());
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdAdd")), Qt::LeftButton);
    // Add leaves the focus on the grid, so the typing below starts in the new row.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor->grid()));
    // Typed key by key into whatever has the focus: the grid, then the cell editor it opens.
    for (const QString& text : {QStringLiteral("samovar"), QStringLiteral("urn")}) {
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    *edited = true;
}

} // namespace

// Needed for QList<KeyStroke> to serve as a QTest data column.
Q_DECLARE_METATYPE(QList<KeyStroke>)

class MenusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void menuBarAsDesigned();
    void noDeadItem();
    void commandsByMouseAndKeyboard_data();
    void commandsByMouseAndKeyboard();
    void synonymEditorOkChangesNextSearch();
    void aboutBoxShowsBuildVersion();
    void aboutLinksGoToTheDesktop_data();
    void aboutLinksGoToTheDesktop();
    void aboutClosesWithEnterAndEsc_data();
    void aboutClosesWithEnterAndEsc();
    void programIcon();

private:
    Outcome run(Window& w, const std::function<void()>& command);
};

void MenusTest::initTestCase()
{
    // QStandardPaths then resolves to test locations, so the user's own settings and files are
    // never touched.
    QStandardPaths::setTestModeEnabled(true);
    // Locale-dependent text comes out the same on every machine.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

void MenusTest::init()
{
    // Each test starts without saved settings or synonyms.
    QFile::remove(Registry::filePath());
    QFile::remove(KeywordManager::synonymsFilePath());
    Catalog::setRefreshRate(2000);
}

void MenusTest::cleanup()
{
    // The synonym editor test writes this file; removing it keeps later test programs unaffected.
    QFile::remove(KeywordManager::synonymsFilePath());
}

void MenusTest::menuBarAsDesigned()
{
    Window w;
    QMenu* tools = w.menu(QStringLiteral("&Tools"));
    QMenu* help = w.menu(QStringLiteral("&Help"));
    QVERIFY(tools && help);
    const QStringList toolItems = captions(tools);
    QVERIFY(toolItems.indexOf(QStringLiteral("&Options...")) >= 0);
    // Synonym Editor must come directly after Options, whatever their position in the menu.
    QCOMPARE(toolItems.indexOf(QStringLiteral("Synonym Editor...")),
             toolItems.indexOf(QStringLiteral("&Options...")) + 1);
    QCOMPARE(captions(help), (QStringList{"Tolvane &Help", "-", "&About Tolvane"}));
    QCOMPARE(help->actions().at(0)->shortcut(), QKeySequence(Qt::Key_F1));
    // Item 1 is the separator, which is never enabled.
    QVERIFY(!help->actions().at(1)->isEnabled());
    QVERIFY(w.form.mnuSynonymEditor->isEnabled() && w.form.mnuAbout->isEnabled());
    // The Help menu is the last one.
    QCOMPARE(w.form.menuBar()->actions().last()->menu(), help);
}

void MenusTest::noDeadItem()
{
    // Every command of the menu bar leads somewhere: someone besides its menu listens to it (the
    // menu itself listens to each of its items, so a bare item sets the count to beat).
    Window w;
    int commands = 0;
    for (QAction* title : w.form.menuBar()->actions()) {
        QMenu* menu = title->menu();
        QVERIFY2(menu, qPrintable(title->text()));
        QVERIFY2(!menu->actions().isEmpty(), qPrintable(title->text()));
        // A fresh item that nothing but the menu is connected to: its receiver count is the
        // baseline an item must beat.
        QAction* bare = menu->addAction(QStringLiteral("bare"));
        const int menuOwn = SignalReceivers::of(bare, SIGNAL(triggered(bool)));
        QObject::connect(bare, &QAction::triggered, [] {});
        // Proves the counting works: one extra connection raises the count by exactly one.
        QCOMPARE(SignalReceivers::of(bare, SIGNAL(triggered(bool))), menuOwn + 1);
        // Taken out and deleted so the loop below does not count it as a command.
        menu->removeAction(bare);
        delete bare;
        for (QAction* action : menu->actions()) {
            // Separators and submenu titles are not commands and are skipped.
            if (action->isSeparator() || action->menu())
                continue;
            ++commands;
            QVERIFY2(SignalReceivers::of(action, SIGNAL(triggered(bool))) > menuOwn,
                     qPrintable(title->text() + " > " + action->text()));
        }
    }
    // A floor, so a bar whose menus hold almost nothing cannot pass.
    QVERIFY(commands >= 6);
}

Outcome MenusTest::run(Window& w, const std::function<void()>& command)
{
    Outcome outcome;
    // The hook runs when a modal dialog opens; rejecting it makes exec() return, so the command
    // finishes instead of waiting for a user.
    WhenModalOpens closer([&outcome](QWidget* dialog) {
        outcome.modal = QString::fromLatin1(dialog->metaObject()->className());
        static_cast<QDialog*>(dialog)->reject();
    });
    // May block until the hook above has closed a modal dialog.
    command();
    // The closing of a modal dialog ends the command; any other effect is there at once.
    static_cast<void>(QTest::qWaitFor(
        [] { return !QApplication::activeModalWidget() && !QApplication::activePopupWidget(); }));
    // Only the file name is kept, e.g. "help index.html" for the F1 row.
    if (HelpWindow* help = ActiveHelpWindow(); help && help->isVisible())
        outcome.helpPage = QFileInfo(help->currentPage().toLocalFile()).fileName();
    outcome.openDialogs = int(w.dialogs.openRequests.size());
    // Exit hides the main window; that is how it shows up here.
    outcome.windowClosed = !w.form.isVisible();
    return outcome;
}

void MenusTest::commandsByMouseAndKeyboard_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QList<KeyStroke>>("keys");
    QTest::addColumn<QString>("outcome");
    // Short names that keep the data rows below readable.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    // "&Append Results..." shares the A, so A only moves between the two; the menu opens on
    // Add Catalog, its first item, and Return runs it.
    QTest::newRow("File > Add Catalog...")
        << "&File"
        << "&Add Catalog..." << QList<KeyStroke>{{Qt::Key_F, alt}, {Qt::Key_Return, none}} << "open dialog";
    QTest::newRow("File > Exit") << "&File"
                                 << "E&xit" << QList<KeyStroke>{{Qt::Key_F, alt}, {Qt::Key_X, none}}
                                 << "window closed";
    QTest::newRow("Tools > Options...")
        << "&Tools"
        << "&Options..." << QList<KeyStroke>{{Qt::Key_T, alt}, {Qt::Key_O, none}} << "modal TFormOptions";
    // Its caption has no mnemonic: the arrow keys reach it.
    QTest::newRow("Tools > Synonym Editor...")
        << "&Tools"
        << "Synonym Editor..."
        << QList<KeyStroke>{{Qt::Key_T, alt}, {Qt::Key_Down, none}, {Qt::Key_Return, none}}
        << "modal TFormSynonymEditor";
    // F1 is the item's shortcut, so it works without opening the menu.
    QTest::newRow("Help > Tolvane Help")
        << "&Help"
        << "Tolvane &Help" << QList<KeyStroke>{{Qt::Key_F1, none}} << "help index.html";
    QTest::newRow("Help > About Tolvane")
        << "&Help"
        << "&About Tolvane" << QList<KeyStroke>{{Qt::Key_H, alt}, {Qt::Key_A, none}} << "modal TFormAbout";
}

void MenusTest::commandsByMouseAndKeyboard()
{
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(QList<KeyStroke>, keys);
    QFETCH(QString, outcome);

    // A fresh Window for each route: Exit closes the form, and other commands can leave state
    // behind.
    for (const bool byMouse : {true, false}) {
        Window w;
        // Scripts an empty answer for the file prompt that Add Catalog raises, so that command
        // records its request and returns.
        w.dialogs.answerOpen({});
        QMenu* popup = w.menu(menu);
        QVERIFY(popup);
        QAction* action = nullptr;
        // No break: if two items share a caption, the last one is used.
        for (QAction* candidate : popup->actions())
            if (candidate->text() == item)
                action = candidate;
        QVERIFY(action && action->isEnabled() && action->isVisible());

        const Outcome seen = run(w, [&] {
            if (byMouse) {
                QMenuBar* bar = w.form.menuBar();
                // Clicks the centre of the menu's title in the bar, then waits until its popup is
                // the active one before clicking the item.
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(popup->menuAction()).center());
                QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(popup));
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action).center());
            } else {
                for (const KeyStroke& stroke : keys) {
                    // Keys go to the open popup when there is one, otherwise to the form: Alt+F
                    // reaches the form, and the keys after it reach the opened menu.
                    QWidget* target = QApplication::activePopupWidget();
                    QTest::keyClick(target ? target : static_cast<QWidget*>(&w.form), stroke.key,
                                    stroke.modifiers);
                }
            }
        });
        // The failure message tells which route went wrong and what was seen instead.
        QVERIFY2(
            seen.describe() == outcome,
            qPrintable((byMouse ? QStringLiteral("mouse: ") : QStringLiteral("keys: ")) + seen.describe()));
    }
}

void MenusTest::synonymEditorOkChangesNextSearch()
{
    Window w;
    // One catalog with two records; neither holds the word searched for below.
    w.form.addDroppedFiles(
        {WriteTestFile(w.dir, QStringLiteral("cat.txt"), "brass urn 12.00\ncopper kettle\n")});
    // Before any synonym exists, samovar matches no record.
    w.search(QStringLiteral("samovar"));
    QVERIFY(w.records().isEmpty());

    // Tools > Synonym Editor...: a new row samovar -> urn, typed, then OK.
    bool edited = false;
    // The hook does the editing while the menu command waits for the editor to close.
    WhenModalOpens editing([&edited, &w](QWidget* dialog) {
        addSynonymRow(qobject_cast<TFormSynonymEditor*>(dialog), &w.form, &edited);
        // Whatever went wrong, the dialog must not stay open: the test would wait for it forever.
        if (dialog->isVisible())
            static_cast<QDialog*>(dialog)->reject();
    });
    // Runs the command directly rather than through the menu, so the test depends only on the
    // action's wiring.
    w.form.mnuSynonymEditor->trigger();
    QVERIFY(edited);
    QVERIFY(!QApplication::activeModalWidget());
    // Each use makes a new editor and frees it.
    QVERIFY(w.form.findChildren<TFormSynonymEditor*>().isEmpty());

    w.search(QStringLiteral("samovar"));
    // With samovar -> urn saved by OK, the same search finds the urn record and not the kettle
    // one.
    QCOMPARE(w.records(), QStringList{"brass urn 12.00"});
}

void MenusTest::aboutBoxShowsBuildVersion()
{
    // The version must be three dot-separated numbers and equal the value fixed at build time.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(VersionString()).hasMatch());
    QCOMPARE(VersionString(), QStringLiteral(TOLVANE_PROJECT_VERSION));

    TFormAbout about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About Tolvane"));
    QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
             QStringLiteral("version " TOLVANE_PROJECT_VERSION));
    QCOMPARE(about.findChild<QLabel*>(QStringLiteral("ProductName"))->text(), QStringLiteral("Tolvane"));
    QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblOS"))->text(), QStringLiteral("for Linux"));
    // The icon label must carry an 80 by 80 picture.
    const QPixmap icon = about.findChild<QLabel*>(QStringLiteral("ProgramIcon"))->pixmap();
    QCOMPARE(icon.size(), QSize(80, 80));
    // As the default button, Close is what Enter presses.
    QVERIFY(about.findChild<QPushButton*>(QStringLiteral("cmdClose"))->isDefault());
}

void MenusTest::aboutLinksGoToTheDesktop_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("desktopOpens");
    // Each link is tried once with the desktop opening it and once with the desktop failing;
    // setOpenUrlResult scripts that result.
    QTest::newRow("e-mail") << QStringLiteral("lblEmail") << true;
    QTest::newRow("web") << QStringLiteral("lblWWW") << true;
    QTest::newRow("e-mail, no mail program") << QStringLiteral("lblEmail") << false;
    QTest::newRow("web, no browser") << QStringLiteral("lblWWW") << false;
}

void MenusTest::aboutLinksGoToTheDesktop()
{
    QFETCH(QString, link);
    QFETCH(bool, desktopOpens);
    ScriptedDialogs& dialogs = ScriptedDialogs::install();
    dialogs.setOpenUrlResult(desktopOpens);
    TFormAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto* label = about.findChild<LinkLabel*>(link);
    QVERIFY(label);
    // Links must look clickable: a pointing-hand cursor and underlined text.
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(label->font().underline());
    QTest::mouseClick(label, Qt::LeftButton);

    // The e-mail label's text gets a mailto: prefix and a subject query; the web label's text is
    // used as it stands.
    const QString expected = link == QStringLiteral("lblEmail") ? QStringLiteral("mailto:") + label->text() +
                                                                      QStringLiteral("?subject=Tolvane")
                                                                : label->text();
    // The form's own getters must give the same URL the click produced.
    QCOMPARE(expected, link == QStringLiteral("lblEmail") ? about.emailLink() : about.webLink());
    // Exactly one URL is handed to the desktop per click.
    QCOMPARE(dialogs.openedUrls, QList<QUrl>{QUrl(expected)});
    QVERIFY(dialogs.openedUrls.first().scheme() == (link == QStringLiteral("lblEmail") ? "mailto" : "https"));
    if (desktopOpens) {
        QVERIFY(dialogs.messages.isEmpty());
    } else {
        // When the desktop cannot open it, one information message with this wording and title is
        // shown.
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().text, QStringLiteral("Unable to launch file: '") + expected + "'");
        QCOMPARE(dialogs.messages.first().title, QStringLiteral("Tolvane Desk"));
        QCOMPARE(dialogs.messages.first().icon, MessageIcon::Information);
    }
    // The box closes after the link either way.
    QVERIFY(!about.isVisible());
}

void MenusTest::aboutClosesWithEnterAndEsc_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    // 0 means no key: the Close button is clicked with the mouse instead.
    QTest::newRow("click") << 0;
}

void MenusTest::aboutClosesWithEnterAndEsc()
{
    QFETCH(int, key);
    ScriptedDialogs& dialogs = ScriptedDialogs::install();
    TFormAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowActive(&about));
    if (key != 0) {
        // Close must hold the focus when the box opens, so Enter and Esc both reach it.
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(about.findChild<QPushButton*>(QStringLiteral("cmdClose"))));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    } else
        QTest::mouseClick(about.findChild<QPushButton*>(QStringLiteral("cmdClose")), Qt::LeftButton);
    QVERIFY(!about.isVisible());
    // Closing the box must not open any link.
    QVERIFY(dialogs.openedUrls.isEmpty());
}

void MenusTest::programIcon()
{
    Window w;
    const QIcon icon = w.form.windowIcon();
    QVERIFY(!icon.isNull());
    // A 32 by 32 rendering must be among the sizes the icon offers.
    QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    // The picture is drawn: opaque in the middle of the tag, see-through in a corner.
    const QImage image = ProgramIconPixmap(QSize(64, 64)).toImage();
    // Pixel (32, 32) is the centre of a 64 by 64 image; (63, 0) is its top-right corner.
    QVERIFY(qAlpha(image.pixel(32, 32)) > 200);
    QCOMPARE(qAlpha(image.pixel(63, 0)), 0);
}

// Creates the application object that the widget tests need, then runs every private slot as a
// test.
QTEST_MAIN(MenusTest)
#include "tst_menus.moc"
