/*
 * Drives the real main window end to end under QtTest, with every dialog answered from a script.
 * The Window fixture builds TFormMain with its synonym list and record editor and installs
 * ScriptedDialogs, which answers message, open, save and font dialogs and desktop URL opens, and
 * records each request. A typical test writes catalogs into the fixture's temporary folder and
 * adds them through a drop, File > Add Catalog, addDroppedFiles or CatalogManager. It then types
 * keywords, clicks Search and waits until CatalogManager reports the run has ended before checking
 * the grid, counts, menus and status bar. Results and CatalogManager are reached statically, and
 * init deletes the registry file before each test, so every window starts from first-run settings.
 */
#include "applicationsetup.h"
#include "catalog.h"
#include "catalogitemdelegate.h"
#include "cataloglistwidget.h"
#include "catalogmanager.h"
#include "catalogpanel.h"
#include "catalogviewer.h"
#include "gridcommands.h"
#include "keywordmanager.h"
#include "keywordpanel.h"
#include "keywordpanellayout.h"
#include "matchhighlightdelegate.h"
#include "registry.h"
#include "replacedialog.h"
#include "results.h"
#include "resultsgrid.h"
#include "resultsmodel.h"
#include "scripteddialogs.h"
#include "searchpanel.h"
#include "settingskeys.h"
#include "testfiles.h"
#include "tformchangeprices.h"
#include "tformeditrecord.h"
#include "tformmain.h"
#include "tformsynonymlist.h"
#include "tkeyword.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>

namespace {

// The real main window with scripted dialogs and a folder for catalogs.
struct Window
{
    // Members are built in declaration order, so the scripted dialogs are in place before the
    // form's constructor can raise any dialog.
    ScriptedDialogs& dialogs = ScriptedDialogs::install();
    TFormMain form;
    // Both forms are children of the main form but are destroyed before it, in reverse declaration
    // order; a QObject leaves its parent's child list when destroyed, so the form does not delete
    // them a second time.
    TFormSynonymList synonymList{&form};
    TFormEditRecord editRecord{&form};
    // QTemporaryDir removes the folder and every catalog written into it when the fixture is
    // destroyed.
    QTemporaryDir dir;

    // Wires the two forms into the window before it is shown, then waits until the window is
    // exposed and makes it active, so focus checks and synthesised keys reach it.
    Window()
    {
        form.setSynonymList(&synonymList);
        form.setEditRecord(&editRecord);
        form.show();
        // On failure QVERIFY records it and returns from the constructor, leaving a window that
        // was never exposed; the test's later checks then fail too.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
    }

    KeywordPanel& keywords() { return *form.frameKeywords; }
    SearchPanel& search() { return *form.frameSearch; }

    // Returns the path WriteTestFile gives back; the catalog list shows only the file's name, so
    // tests compare against names like "parts.txt".
    QString write(const QString& name, const QByteArray& content)
    {
        return WriteTestFile(dir, name, content);
    }

    // A compressed catalog, written by gzip itself.
    QString writeGzipped(const QString& name, const QByteArray& content)
    {
        // The plain copy gets a ".plain" suffix so it cannot collide with the compressed file,
        // which gzip -c writes to standard output, redirected here to the requested name.
        const QString plain = write(name + QStringLiteral(".plain"), content);
        QProcess gzip;
        gzip.setStandardOutputFile(dir.filePath(name));
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c"), plain});
        // Gives an empty path if gzip cannot start, exits with an error or outlasts
        // waitForFinished's default 30 seconds; callers then add that empty path and the test
        // fails on its later checks.
        return gzip.waitForFinished() && gzip.exitCode() == 0 ? dir.filePath(name) : QString();
    }

    // Turns each path into a file URL and hands the list to dropUrls, as a file manager's drop
    // would.
    void drop(const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        dropUrls(urls);
    }

    void dropUrls(const QList<QUrl>& urls)
    {
        // QDropEvent does not take ownership of its mime data, so it is deleted by hand once the
        // event has been handled.
        auto* data = new QMimeData;
        data->setUrls(urls);
        // A copy drop at (10, 10), inside the window, with the left button held and no modifiers.
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // Straight to the window's own handling: there is no drag session to route it through.
        static_cast<QObject&>(form).event(&event);
        delete data;
    }

    void typeKeyword(TKeyword* box, const QString& text)
    {
        // Focus goes to the box first and its text is selected, so the typed keys replace whatever
        // an earlier step left there instead of appending to it.
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), text);
    }

    // Grid rows are numbered from 1 and Results::rowCount counts one row more than there are
    // results (an empty grid reports 1), so the loop starts at 1. With five matches rowCount is 6
    // and five cells come back.
    QStringList column(int col) const
    {
        QStringList cells;
        // Results::cell takes the column first, then the row.
        for (int row = 1; row < Results::rowCount(); ++row)
            cells << Results::cell(col, row);
        return cells;
    }

    // Items in the order the list shows them, which follows the order the catalogs were added
    // unless the list is sorted.
    QStringList listItems() const
    {
        QStringList items;
        for (int i = 0; i < form.lstCatalogs->count(); ++i)
            items << form.lstCatalogs->item(i)->text();
        return items;
    }

    // Asks CatalogManager rather than the widget, so it reports the tick the search will use.
    bool ticked(const QString& name) { return CatalogManager::instance().findCatalog(name).isSelected(); }

    // Viewport coordinates, as mouse clicks on the list's viewport need.
    QPoint itemCenter(int row) const
    {
        return form.lstCatalogs->visualItemRect(form.lstCatalogs->item(row)).center();
    }

    GridCommands& grid() { return *form.gridCommands(); }
    // The Edit menu's own action, whose enabled state the tests follow as results come and go.
    bool editEnabled() const { return form.mnuEdit->menuAction()->isEnabled(); }

    // A search for keyword in one catalog of the given content.
    void searchFor(const QString& keyword, const QByteArray& content)
    {
        // The catalog is always named parts.txt, so a test that searches a second time removes
        // parts.txt first, as recordEditorAndGridCommands does.
        form.addDroppedFiles({write(QStringLiteral("parts.txt"), content)});
        typeKeyword(keywords().comboKeyword1, keyword);
        clickSearch();
    }

    // The run goes on after the Search button's click: the window's events are handled, as while
    // a user waits, until it has ended.
    void waitForRun()
    {
        QElapsedTimer waited;
        waited.start();
        // Polls every 2 ms for at most 120 000 ms, two minutes; qWait processes events meanwhile,
        // so rows arriving from the run reach the grid. If the run is still going at the limit the
        // loop gives up and the test's own checks report it.
        while (CatalogManager::instance().isRunning() && waited.elapsed() < 120'000)
            QTest::qWait(2);
        // The messages of the run's end come in an event of their own.
        QCoreApplication::processEvents();
    }

    void clickSearch()
    {
        // A real mouse click, so the button's enabled state and its click handling are both
        // exercised.
        QTest::mouseClick(search().cmdSearch, Qt::LeftButton);
        waitForRun();
    }

    QPoint cellCenter(int gridRow, int column) const
    {
        // gridRow counts from 1 like Results, while model rows count from 0: gridRow 2 is model
        // row 1.
        return form.grdResults->visualRect(form.grdResults->model()->index(gridRow - 1, column)).center();
    }

    void selectRows(int top, int bottom)
    {
        // A plain click on the top row's record cell, then a Shift click on the bottom row; with
        // ContiguousSelection, as gridLook checks, the rows between are selected too.
        QTest::mouseClick(form.grdResults->viewport(), Qt::LeftButton, {}, cellCenter(top, 2));
        QTest::mouseClick(form.grdResults->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          cellCenter(bottom, 2));
    }

    // Runs step inside the record editor's modal loop once it is up; whether it came up at all.
    // A real double click: the first click's press and release, then the second press.
    void doubleClick(int gridRow, int column)
    {
        // The opener used with inEditor: the record editor is modal, so these calls only return
        // once the step run inside it has closed it.
        QWidget* viewport = form.grdResults->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCenter(gridRow, column));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, cellCenter(gridRow, column));
    }

    // Returns whether the record editor was visible when the zero-interval timer fired; step runs
    // only then.
    bool inEditor(const std::function<void()>& opener, const std::function<void()>& step)
    {
        bool shown = false;
        // A local timer: if the opener never enters a modal loop the timeout never fires and the
        // timer is destroyed with it on return, so shown stays false and step never runs.
        QTimer inside;
        inside.setSingleShot(true);
        // The lambda refers to shown and step by reference; both are locals that outlive the
        // timer, which is destroyed first at return.
        QObject::connect(&inside, &QTimer::timeout, &form, [&] {
            shown = editRecord.isVisible();
            if (shown)
                step();
            if (editRecord.isVisible())
                editRecord.reject(); // a step that left it open must not hang the test
        });
        // Fires inside the editor's modal loop; an opener that opened nothing leaves it pending.
        inside.start(0);
        opener();
        return shown;
    }

    // The user's drag of the splitter's handle by dy pixels.
    void dragSplitter(int dy)
    {
        // QSplitter never shows handle 0, so handle 1, between the two parts, is the one a user
        // can drag; a positive dy moves it down and the grid above grows by dy, as
        // splitterMovesScrollRange checks with 50.
        QSplitterHandle* handle = form.Splitter->handle(1);
        const QPoint from = handle->rect().center();
        // Press, move and release all go to the handle in its own coordinates, the way a user's
        // drag arrives.
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        QTest::mouseMove(handle, from + QPoint(0, dy));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(0, dy));
    }

    bool idle()
    {
        // True only when the window is at rest: Search and Clear enabled, Abort disabled, the
        // progress bar hidden and the first keyword box enabled; tests use it after each run,
        // aborted or not.
        return search().cmdSearch->isEnabled() && search().cmdClear->isEnabled() &&
               !search().cmdAbortSearch->isEnabled() && !keywords().prgbarSearching->isVisible() &&
               keywords().comboKeyword1->isEnabled();
    }
};

// Line i is text followed by i and a newline: manyLines(3, "kettle ") gives "kettle 0\nkettle
// 1\nkettle 2\n".
QByteArray manyLines(int count, const QByteArray& text)
{
    QByteArray content;
    // Reserves 8 bytes per line beyond text for the number and newline; an estimate that is too
    // small only costs reallocations.
    content.reserve(count * (text.size() + 8));
    for (int i = 0; i < count; ++i)
        content += text + QByteArray::number(i) + '\n';
    return content;
}

} // namespace

// QtTest calls each private slot as a test function in declaration order; a slot ending in _data
// fills the rows its namesake reads with QFETCH, and init runs before each test function and each
// data row.
class MainWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void firstStart();
    void searchEndToEnd();
    void refusalGivesFocusBack();
    void abortLongSearch();
    void unopenableCatalogDoesNotStall();
    void enterSearchesEscAborts();
    void matchCaseInterlocks_data();
    void matchCaseInterlocks();
    void keywordPanelLayoutAt300();
    void listClicksAndSpace();
    void popupOnEmptyAndFilledList();
    void synonymsButtonShowsList();
    void extensionsHiddenInDrawing();
    void droppedNameNotUtf8();
    void droppedDuplicate_data();
    void droppedDuplicate();
    void splitterMovesScrollRange();
    void listFontWithApply_data();
    void listFontWithApply();
    void replaceAndChangePricesCommands();
    void recordEditorAndGridCommands();
    void recordEditorOpeners();
    void gridPopupRules_data();
    void gridPopupRules();
    void showInCatalogFromThePopup();
    void gridFontWithApply_data();
    void gridFontWithApply();
    void gridLook();
    void highlightsFollowTheSearch();
    void closeDuringSearch();
    void keywordFontRelaysPanel();
    void enterOnFocusedButton();
    void titlesAreTheirOwn();
    void splitterDownNoHorizontalBar();
    void tabIntoJoin_data();
    void tabIntoJoin();
    void noHiddenTarget();
    void tabWalksTheControls();
    void ctrlSByFocus();
    void layoutAtTheExtremes_data();
    void layoutAtTheExtremes();
    void rememberedTallGridKeepsControlsReachable_data();
    void rememberedTallGridKeepsControlsReachable();
    void maximisedGridAndRememberedSplitter();
    void gridLinksOpen_data();
    void gridLinksOpen();

private:
    QByteArray m_long;
};

// Runs once, before the first test function.
void MainWindowTest::initTestCase()
{
    // QStandardPaths then returns test locations, so standard paths used during the tests are kept
    // apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // US English formats numbers with a full stop, which the prices and the search-time label in
    // the tests are compared against.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    // The text is 55 bytes, so each of the 400 000 lines is 57 to 62 bytes with its number and
    // newline, about 24 MB in all; the reserve asks for 400 000 times 63 bytes.
    m_long = manyLines(400'000, "an ordinary catalog record with a price 12.50 and item ");
}

void MainWindowTest::init()
{
    // Set again before every test and data row, so each starts with the same refresh rate whatever
    // a test before it changed.
    Catalog::setRefreshRate(2000);
    // Each window starts as on a first run: the one before saved its settings when it closed.
    QFile::remove(Registry::filePath());
}

// The defaults a window shows on a first run, before anything is added or typed.
void MainWindowTest::firstStart()
{
    Window w;
    QVERIFY(w.idle());
    // Both joins start as AND, which is why the second and third match case boxes start enabled.
    QVERIFY(w.keywords().rdoAND1->isChecked() && w.keywords().rdoAND2->isChecked());
    QVERIFY(w.keywords().chkMatchCase2->isEnabled() && w.keywords().chkMatchCase3->isEnabled());
    for (QLabel* count :
         {w.search().lblSearchedCount, w.search().lblMatchesCount, w.search().lblSearchTimeCount})
        QCOMPARE(count->text(), QStringLiteral("0"));
    // Only the caption row: no results yet.
    QCOMPARE(Results::rowCount(), 1);
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Tolvane Desk"));
    QCOMPARE(w.form.grdResults->height(), TFormMain::DesignedGridHeight);
    // QTRY_COMPARE, because the first keyword box gets its focus through events after the window
    // is shown.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.keywords().comboKeyword1));
    for (auto* button : {w.keywords().cmdSynonyms1, w.keywords().cmdSynonyms2, w.keywords().cmdSynonyms3})
        QVERIFY(!button->isVisible());
}

// Three catalogs, added two different ways, searched for one keyword; names, records, numbering
// and counts are all checked, then Clear All.
void MainWindowTest::searchEndToEnd()
{
    Window w;
    // Two catalogs from File > Add Catalog..., one dropped on the window.
    w.dialogs.answerOpen({w.write(QStringLiteral("b.txt"), "kettle b1\ncup\nkettle b2\n"),
                          w.write(QStringLiteral("Z.txt"), "KETTLE z1\r\nkettle z2\r\n")});
    // The open dialog's answer is queued before the menu item is triggered; one answer carries
    // both files.
    w.form.mnuAddCatalog->trigger();
    w.drop({w.write(QStringLiteral("a.txt"), "spoon\nkettle a1\n")});
    // The list keeps the order of adding, not the byte order the results follow.
    QCOMPARE(w.listItems(), (QStringList{"b.txt", "Z.txt", "a.txt"}));
    // A catalog added by drop is ticked at once and so takes part in the search.
    QVERIFY(w.ticked(QStringLiteral("a.txt")));

    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("kettle"));
    w.clickSearch();

    // Byte order of the names: "Z.txt" before "a.txt" before "b.txt".
    QCOMPARE(w.column(1), (QStringList{"Z.txt", "Z.txt", "a.txt", "b.txt", "b.txt"}));
    // Case does not count by default: "KETTLE z1" matches the lower-case keyword.
    QCOMPARE(w.column(2), (QStringList{"KETTLE z1", "kettle z2", "kettle a1", "kettle b1", "kettle b2"}));
    // The number column counts on across catalogs.
    QCOMPARE(w.column(0), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(w.search().lblMatchesCount->text(), QStringLiteral("5"));
    // Every line of every ticked catalog is searched: 3 lines in b.txt, 2 in Z.txt and 2 in a.txt
    // make 7.
    QCOMPARE(w.search().lblSearchedCount->text(), QStringLiteral("7"));
    QVERIFY(w.search().lblSearchTimeCount->text().contains(QLatin1Char('.')));
    QCOMPARE(w.form.statusBar->currentMessage(), QStringLiteral("Ready"));
    // After a run with results the focus moves to the grid, through events, hence QTRY.
    QTRY_VERIFY(w.form.grdResults->hasFocus());
    QVERIFY(w.idle());
    // The keyword just searched for is at the top of the box's history.
    QCOMPARE(w.keywords().comboKeyword1->itemText(0), QStringLiteral("kettle"));

    // Clear All empties keywords, grid and counts and keeps the history.
    QTest::mouseClick(w.search().cmdClear, Qt::LeftButton);
    QCOMPARE(Results::rowCount(), 1);
    QVERIFY(w.keywords().comboKeyword1->currentText().isEmpty());
    // The history kept by Clear All is the one entry "kettle", while the edit text is empty.
    QCOMPARE(w.keywords().comboKeyword1->count(), 1);
    QCOMPARE(w.search().lblSearchTimeCount->text(), QStringLiteral("0"));
}

// Search with no keyword typed is refused with one message box, and focus goes to the first
// keyword box even though the Search button had it.
void MainWindowTest::refusalGivesFocusBack()
{
    Window w;
    w.form.addDroppedFiles({w.write(QStringLiteral("a.txt"), "x\n")});
    w.form.frameSearch->cmdSearch->setFocus();
    w.clickSearch();
    QCOMPARE(w.dialogs.messages.size(), 1);
    QCOMPARE(w.dialogs.messages[0].title, QStringLiteral("No keywords entered"));
    QVERIFY(w.idle());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.keywords().comboKeyword1));
}

// Abort while the second catalog is being converted: the first catalog's rows and counts, shown
// while the conversion went on, stay; the window takes nothing that would change them meanwhile.
void MainWindowTest::abortLongSearch()
{
    Window w;
    // A minute's delay keeps the second catalog's conversion going, so the abort lands while the
    // run is still active.
    CatalogManager::instance().setConversionDelay(std::chrono::minutes(1));
    w.form.addDroppedFiles({w.write(QStringLiteral("1.txt"), "price 1\nkettle\nprice 2\n"),
                            w.writeGzipped(QStringLiteral("2.gz"), "price 3\n")});
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("price"));
    // Clicked directly rather than through clickSearch, which would wait for the run to end.
    QTest::mouseClick(w.search().cmdSearch, Qt::LeftButton);

    // The status line naming 2.gz shows the first catalog is done and the second one's conversion
    // has begun.
    QTRY_COMPARE(w.form.statusBar->currentMessage(), QStringLiteral("Converting 2.gz to text: 0%"));
    // Only 1.txt's rows so far; "kettle" does not contain the keyword. Its three lines give the
    // searched count of 3.
    QCOMPARE(w.column(2), (QStringList{"price 1", "price 2"}));
    QCOMPARE(w.search().lblMatchesCount->text(), QStringLiteral("2"));
    QCOMPARE(w.search().lblSearchedCount->text(), QStringLiteral("3"));
    // While the run is going, the list, a dropped file and every command that changes the rows
    // wait; Abort is offered, and the rows can be looked at and copied.
    QVERIFY(!w.form.lstCatalogs->isEnabled() && w.search().cmdAbortSearch->isEnabled() &&
            !w.search().cmdSearch->isEnabled() && w.keywords().prgbarSearching->isVisible() &&
            !w.form.mnuAddCatalog->isEnabled() && !w.form.mnuOptions->isEnabled());
    // Edit, Change Prices and Save Results are all off while the run is going.
    QVERIFY(!w.editEnabled() && !w.form.mnuChangePrices->isEnabled() && !w.form.mnuSaveResults->isEnabled());
    // A row is selected so that the popup's row commands would have a target; only Copy of them is
    // enabled.
    Results::selectRow(1);
    w.grid().popGridPopup();
    QVERIFY(!w.grid().popGridDelete->isEnabled() && !w.grid().popGridCut->isEnabled() &&
            !w.grid().popGridEdit->isEnabled());
    QVERIFY(w.grid().popGridCopy->isEnabled());
    // Added while the run is going; the list checked after the abort has only the two catalogs of
    // the run.
    w.form.addDroppedFiles({w.write(QStringLiteral("3.txt"), "x\n")});
    QTest::mouseClick(w.search().cmdAbortSearch, Qt::LeftButton);
    // The abort click only asks the run to stop; it ends through later events.
    w.waitForRun();

    // The single message is the abort notice that says the rows found stay in the grid.
    QCOMPARE(w.dialogs.messages.size(), 1);
    QCOMPARE(w.dialogs.messages[0].text,
             QStringLiteral("Search Aborted\nResults obtained remain in the 'Results Grid'"));
    QCOMPARE(w.listItems(), (QStringList{"1.txt", "2.gz"}));
    QCOMPARE(w.column(2), (QStringList{"price 1", "price 2"}));
    QCOMPARE(w.search().lblMatchesCount->text(), QStringLiteral("2"));
    QCOMPARE(w.search().lblSearchedCount->text(), QStringLiteral("3"));
    QCOMPARE(w.form.statusBar->currentMessage(), QStringLiteral("Ready"));
    QVERIFY(w.idle());
    QVERIFY(w.form.lstCatalogs->isEnabled());
    QVERIFY(w.form.mnuAddCatalog->isEnabled() && w.form.mnuOptions->isEnabled());
    // Once idle again, the commands that change rows come back with the results.
    QVERIFY(w.editEnabled() && w.form.mnuChangePrices->isEnabled());
    w.grid().popGridPopup();
    QVERIFY(w.grid().popGridDelete->isEnabled());
}

// A catalog that cannot be opened gets its message, but the run does not wait for it to be read:
// the next catalog's rows come in while the box is up.
void MainWindowTest::unopenableCatalogDoesNotStall()
{
    Window w;
    // Written first so it can be added, then deleted so it is listed but cannot be opened when the
    // run reaches it.
    const QString gone = w.write(QStringLiteral("a-gone.txt"), "kettle\n");
    // The list keeps this order, so a-gone.txt is opened before b.txt.
    w.form.addDroppedFiles({gone, w.write(QStringLiteral("b.txt"), "kettle b\n")});
    QFile::remove(gone);
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("kettle"));
    QStringList rowsWhileShown;
    // Called by the scripted dialogs while a message box is up; QTRY_COMPARE inside it processes
    // events for up to five seconds, so b.txt's row can only arrive if the run goes on behind the
    // box.
    w.dialogs.whileMessageShown = [&](const MessageBoxRequest& request) {
        // Any other message leaves the hook without checking.
        if (!request.text.startsWith(QStringLiteral("Unable to open catalog file: 'a-gone.txt'")))
            return;
        QTRY_COMPARE(w.column(2), QStringList{"kettle b"});
        rowsWhileShown = w.column(2);
    };
    w.clickSearch();
    // Cleared so no later message box runs this hook.
    w.dialogs.whileMessageShown = {};

    QCOMPARE(rowsWhileShown, QStringList{"kettle b"});
    QCOMPARE(w.dialogs.messages.size(), 1);
    // After the failure the catalog is unticked and marked as not openable, so later runs skip it.
    QVERIFY(!w.ticked(QStringLiteral("a-gone.txt")));
    QVERIFY(!CatalogManager::instance().findCatalog(QStringLiteral("a-gone.txt")).isOpenable());
    QCOMPARE(w.form.statusBar->currentMessage(), QStringLiteral("Ready"));
    QVERIFY(w.idle());
}

void MainWindowTest::enterSearchesEscAborts()
{
    Window w;
    CatalogManager::instance().setConversionDelay(std::chrono::minutes(1));
    w.form.addDroppedFiles({w.writeGzipped(QStringLiteral("big.gz"), "a record\n")});
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("record"));
    // Return in the keyword box starts the search as the Search button would.
    QTest::keyClick(w.keywords().comboKeyword1->lineEdit(), Qt::Key_Return);
    // The Abort button is enabled once the run has started.
    QTRY_VERIFY(w.search().cmdAbortSearch->isEnabled());
    // Escape is sent to the keyword box itself, not to its line edit or the Abort button, and
    // still aborts.
    QTest::keyClick(w.keywords().comboKeyword1, Qt::Key_Escape);
    w.waitForRun();
    QCOMPARE(w.dialogs.messages.size(), 1);
    QCOMPARE(w.dialogs.messages[0].text,
             QStringLiteral("Search Aborted\nResults obtained remain in the 'Results Grid'"));
    QVERIFY(w.idle());
}

// Each row clicks or ticks the named controls in order from the first-run state (AND, AND, no
// boxes ticked), then gives the ticked and enabled state of match case boxes 1 to 3.
void MainWindowTest::matchCaseInterlocks_data()
{
    // Steps: "or1", "and1", "or2", "and2", "c1", "c2" (click a join button or tick a box).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<bool>>("checked");
    QTest::addColumn<QList<bool>>("enabled");
    // OR on both joins: ticking box 1 ticks boxes 2 and 3 and disables them.
    QTest::newRow("OR OR: box 1 ticks 2 and 3")
        << QStringList{"or1", "or2", "c1"} << QList<bool>{true, true, true}
        << QList<bool>{true, false, false};
    // Only join 2 is OR: box 2 ticks box 3 and disables it, while box 1 stays on its own.
    QTest::newRow("AND OR: box 2 ticks 3, box 1 alone")
        << QStringList{"or2", "c2", "c1"} << QList<bool>{true, true, true} << QList<bool>{true, true, false};
    QTest::newRow("AND OR: box 1 changes nothing else")
        << QStringList{"or2", "c1"} << QList<bool>{true, false, false} << QList<bool>{true, true, false};
    // Box 1 ticked, then join 1 made OR and back to AND: box 2 stays ticked, and unticking box 1
    // leaves it so, all three enabled.
    QTest::newRow("OR then AND keeps box 2")
        << QStringList{"c1", "or1", "and1", "c1"} << QList<bool>{false, true, false}
        << QList<bool>{true, true, true};
}

void MainWindowTest::matchCaseInterlocks()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, checked);
    QFETCH(QList<bool>, enabled);
    Window w;
    KeywordPanel& k = w.keywords();
    // Maps each step's name to its control; std::map::at throws on a name missing here.
    const std::map<QString, QAbstractButton*> buttons{{"or1", k.rdoOR1},       {"and1", k.rdoAND1},
                                                      {"or2", k.rdoOR2},       {"and2", k.rdoAND2},
                                                      {"c1", k.chkMatchCase1}, {"c2", k.chkMatchCase2}};
    for (const QString& step : steps)
        QTest::mouseClick(buttons.at(step), Qt::LeftButton, {}, QPoint(4, buttons.at(step)->height() / 2));
    const std::array<QCheckBox*, 3> boxes{k.chkMatchCase1, k.chkMatchCase2, k.chkMatchCase3};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(boxes[i]->isChecked(), checked[i]);
        QCOMPARE(boxes[i]->isEnabled(), enabled[i]);
    }
}

// A layout computed for a panel 300 pixels wide from fixed control sizes, with no window built.
void MainWindowTest::keywordPanelLayoutAt300()
{
    KeywordPanelLayout::Sizes sizes;
    sizes.radioButton = QSize(50, 17);
    sizes.matchCase = QSize(30, 25);
    // The 20-pixel left margin and 240-pixel width put each keyword box's right edge at 260, where
    // the match case boxes start; the join panels span 280.
    const auto layout = KeywordPanelLayout::compute(300, sizes);
    for (const QRect& box : layout.keywordBoxes) {
        QCOMPARE(box.width(), 240);
        QCOMPARE(box.left(), 20);
    }
    for (const QRect& panel : layout.joinPanels)
        QCOMPARE(panel.width(), 280);
    QCOMPARE(layout.andButton.left(), 90);
    // The OR button starts 52 pixels after the AND button, 2 more than the 50-pixel radio button
    // width given above.
    QCOMPARE(layout.orButton.left(), 142);
    for (const QRect& box : layout.matchCaseBoxes)
        QCOMPARE(box.left(), 260);
    QCOMPARE(layout.keywordBoxes[0].top(), 35);
    // Each row 5 pixels below the one above; match case and synonyms buttons level with their box.
    QCOMPARE(layout.joinPanels[0].top(), layout.keywordBoxes[0].bottom() + 1 + 5);
    // QRect::bottom is the last pixel row inside the rectangle, so bottom() + 1 is the row just
    // below it and the further 5 is the gap.
    QCOMPARE(layout.keywordBoxes[1].top(), layout.joinPanels[0].bottom() + 1 + 5);
    QCOMPARE(layout.keywordBoxes[2].top(), layout.joinPanels[1].bottom() + 1 + 5);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(layout.matchCaseBoxes[i].top(), layout.keywordBoxes[i].top());
        // The synonyms buttons sit 2 pixels from the panel's left edge.
        QCOMPARE(layout.synonymsButtons[i].topLeft(), QPoint(2, layout.keywordBoxes[i].top()));
    }
}

void MainWindowTest::listClicksAndSpace()
{
    Window w;
    // The second argument false adds the catalog unticked; the first click below ticks it.
    CatalogManager::instance().addCatalog(w.write(QStringLiteral("a.txt"), "x\n"), false);
    CatalogManager::instance().addCatalog(w.write(QStringLiteral("b.txt"), "x\n"), false);
    QWidget* viewport = w.form.lstCatalogs->viewport();

    // A left click toggles the tick and the item's selection together, so selection in the list
    // shows what is ticked.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.itemCenter(0));
    QVERIFY(w.ticked(QStringLiteral("a.txt")));
    QVERIFY(w.form.lstCatalogs->item(0)->isSelected());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.itemCenter(0));
    QVERIFY(!w.ticked(QStringLiteral("a.txt")));
    QVERIFY(!w.form.lstCatalogs->item(0)->isSelected());

    // A right click makes b current for the popup and ticks nothing.
    QTest::mouseClick(viewport, Qt::RightButton, {}, w.itemCenter(1));
    // The right click changes only the current item, which the popup's commands are named after.
    QCOMPARE(CatalogManager::instance().currentItemName(), QStringLiteral("b.txt"));
    QVERIFY(!w.ticked(QStringLiteral("b.txt")));
    QVERIFY(!w.form.lstCatalogs->item(1)->isSelected());
    // Lets the popup come up, then closes it so it does not hold the later key clicks.
    QApplication::processEvents();
    w.form.frameCatalogs->popCatalog->close();

    // Space ticks the current item once, again unticks it.
    QTest::keyClick(w.form.lstCatalogs, Qt::Key_Space);
    QVERIFY(w.ticked(QStringLiteral("b.txt")));
    QVERIFY(w.form.lstCatalogs->item(1)->isSelected());
    QTest::keyClick(w.form.lstCatalogs, Qt::Key_Space);
    QVERIFY(!w.ticked(QStringLiteral("b.txt")));
    // Moving with the arrow keys changes no tick.
    QTest::keyClick(w.form.lstCatalogs, Qt::Key_Up);
    // The current item moves to a.txt, which is unticked, so nothing is selected.
    QCOMPARE(CatalogManager::instance().currentItemName(), QStringLiteral("a.txt"));
    QVERIFY(w.form.lstCatalogs->selectedItems().isEmpty());
}

void MainWindowTest::popupOnEmptyAndFilledList()
{
    Window w;
    CatalogPanel& p = *w.form.frameCatalogs;
    // With an empty list the item commands name '<NA>' and are disabled; adding, sorting,
    // extensions and font stay available.
    p.popCatalogPopup();
    QCOMPARE(p.popCatalogRemove->text(), QStringLiteral("&Remove '<NA>'"));
    QCOMPARE(p.popCatalogView->text(), QStringLiteral("&View '<NA>'"));
    QCOMPARE(p.popCatalogExplore->text(), QStringLiteral("E&xplore '<NA>'"));
    for (QAction* off : {p.popCatalogRemove, p.popCatalogView, p.popCatalogExplore, p.popCatalogSelectAll,
                         p.popCatalogUnSelectAll, p.popCatalogRemoveSelected})
        QVERIFY(!off->isEnabled());
    for (QAction* on : {p.popCatalogAdd, p.popCatalogSort, p.popCatalogFileExtensions, p.popCatalogFont})
        QVERIFY(on->isEnabled());

    CatalogManager::instance().addCatalog(w.write(QStringLiteral("a.txt"), "x\n"), false);
    // Makes the item current without selecting it, so Remove is named for it while Remove Selected
    // stays off until Select All ticks it.
    w.form.lstCatalogs->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    p.popCatalogPopup();
    QCOMPARE(p.popCatalogRemove->text(), QStringLiteral("&Remove 'a.txt'"));
    QVERIFY(p.popCatalogRemove->isEnabled());
    QVERIFY(!p.popCatalogRemoveSelected->isEnabled());
    p.popCatalogSelectAll->trigger();
    p.popCatalogPopup();
    QVERIFY(p.popCatalogRemoveSelected->isEnabled());
    // Sort is a checkable item that follows CatalogManager's sorted state.
    p.popCatalogSort->trigger();
    QVERIFY(CatalogManager::instance().isSorted());
    QVERIFY(p.popCatalogSort->isChecked());
    // Remove acts on the current item, which empties the list.
    p.popCatalogRemove->trigger();
    QCOMPARE(w.form.lstCatalogs->count(), 0);
}

void MainWindowTest::synonymsButtonShowsList()
{
    Window w;
    // The synonyms map is reached statically, so the entry is cleared at the end so no later test
    // sees it.
    KeywordManager::synonyms()["car"] = "auto|motor car";
    w.form.addDroppedFiles({w.write(QStringLiteral("a.txt"), "motor car 1\n")});
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("car"));
    w.clickSearch();
    // The synonyms button for a box appears after a search whose keyword has synonyms.
    QVERIFY(w.keywords().cmdSynonyms1->isVisible());
    QTest::mouseClick(w.keywords().cmdSynonyms1, Qt::LeftButton);
    QVERIFY(w.synonymList.isVisible());
    // The list's title is the keyword followed by " - Synonyms".
    QCOMPARE(w.synonymList.windowTitle(), QStringLiteral("car - Synonyms"));
    // Typing in the box hides its synonyms at once.
    QTest::keyClick(w.keywords().comboKeyword1->lineEdit(), Qt::Key_S);
    QVERIFY(!w.keywords().cmdSynonyms1->isVisible());
    KeywordManager::synonyms().clear();
}

void MainWindowTest::extensionsHiddenInDrawing()
{
    // Only the last extension goes: "prices.2004.txt" keeps "prices.2004".
    QCOMPARE(CatalogItemDelegate::withoutExtension(QStringLiteral("prices.2004.txt")),
             QStringLiteral("prices.2004"));
    QCOMPARE(CatalogItemDelegate::withoutExtension(QStringLiteral("README")), QStringLiteral("README"));
    // A leading dot with no other dot is not treated as an extension.
    QCOMPARE(CatalogItemDelegate::withoutExtension(QStringLiteral(".profile")), QStringLiteral(".profile"));
}

// A dropped file whose name is not UTF-8: the drop's URL carries its bytes, so it opens and is searched.
void MainWindowTest::droppedNameNotUtf8()
{
    Window w;
    // Writes a file whose name has a byte that is not valid UTF-8 and gives back its path as
    // bytes, empty on failure.
    const QByteArray path = WriteTestFileNamedBytes(w.dir, "caf\xe9.txt", "spoon\nkettle\n");
    QVERIFY(!path.isEmpty());
    // Percent-encodes every byte but '/', so the URL carries the raw bytes of the name.
    w.dropUrls({QUrl::fromEncoded("file://" + path.toPercentEncoding("/"))});
    // The list shows the name decoded as "café.txt".
    QCOMPARE(w.listItems(), QStringList{"café.txt"});

    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("kettle"));
    w.clickSearch();

    QCOMPARE(w.column(1), QStringList{"café.txt"});
    QCOMPARE(w.column(2), QStringList{"kettle"});
    QVERIFY(w.dialogs.messages.isEmpty());
}

void MainWindowTest::droppedDuplicate_data()
{
    // Whether the scripted answer to the Duplicate Catalog box is Yes.
    QTest::addColumn<bool>("replace");
    QTest::newRow("Yes replaces") << true;
    QTest::newRow("No keeps the old one") << false;
}

void MainWindowTest::droppedDuplicate()
{
    QFETCH(bool, replace);
    Window w;
    const QString old = w.write(QStringLiteral("old/b.txt"), "x\n");
    // A b.txt from another folder is already listed, unticked.
    CatalogManager::instance().addCatalog(old, false);
    const QString dropped = w.write(QStringLiteral("new/b.txt"), "x\n");
    // The answer for the one Duplicate Catalog box the drop raises.
    w.dialogs.answerMessage(replace ? MessageAnswer::Yes : MessageAnswer::No);
    // The dropped b.txt comes between two new names, so its place in the list shows whether it
    // replaced the old entry.
    w.drop(
        {w.write(QStringLiteral("new/a.txt"), "x\n"), dropped, w.write(QStringLiteral("new/c.txt"), "x\n")});
    QCOMPARE(w.dialogs.messages.size(), 1);
    QCOMPARE(w.dialogs.messages[0].title, QStringLiteral("Duplicate Catalog"));
    // Yes removes the old entry and the dropped one takes its place in drop order; No leaves the
    // old one first and skips the dropped one.
    QCOMPARE(w.listItems(),
             replace ? (QStringList{"a.txt", "b.txt", "c.txt"}) : (QStringList{"b.txt", "a.txt", "c.txt"}));
    QCOMPARE(CatalogManager::instance().findCatalog(QStringLiteral("b.txt")).getPath().text(),
             replace ? dropped : old);
    QVERIFY(w.ticked(QStringLiteral("a.txt")) && w.ticked(QStringLiteral("c.txt")));
    // The entry from the drop is ticked, while the kept old one stays unticked as added.
    QCOMPARE(w.ticked(QStringLiteral("b.txt")), replace);
}

void MainWindowTest::splitterMovesScrollRange()
{
    Window w;
    // The scroll range is the height the window's content needs: the grid's top, its designed
    // height, the splitter handle, the least height kept below the splitter and the status bar.
    const int before = w.form.updateScrollRange();
    QCOMPARE(before, w.form.grdResults->geometry().top() + TFormMain::DesignedGridHeight +
                         w.form.Splitter->handleWidth() + TFormMain::SplitterMinimum +
                         w.form.statusBar->height());
    // Dragging 50 pixels down adds 50 to the grid and the same 50 to the range.
    w.dragSplitter(50);
    QCOMPARE(w.form.grdResults->height(), TFormMain::DesignedGridHeight + 50);
    QCOMPARE(w.form.updateScrollRange(), before + 50);
}

void MainWindowTest::listFontWithApply_data()
{
    QTest::addColumn<int>("applied"); // point size applied before closing, 0: none
    QTest::addColumn<int>("chosen");  // point size confirmed with OK, 0: cancelled
    QTest::addColumn<int>("result");
    // Row "Apply then Cancel": the dialog applies 17 points, then is cancelled, and the list keeps
    // 17.
    QTest::newRow("OK") << 0 << 14 << 14;
    QTest::newRow("Apply then Cancel keeps the applied font") << 17 << 0 << 17;
    QTest::newRow("Apply then OK") << 17 << 15 << 15;
}

void MainWindowTest::listFontWithApply()
{
    QFETCH(int, applied);
    QFETCH(int, chosen);
    QFETCH(int, result);
    Window w;
    // The list's own font at another size, so only the point size differs from what the list had.
    auto sized = [&w](int points) {
        QFont font = w.form.lstCatalogs->font();
        font.setPointSize(points);
        return font;
    };
    // answerFont takes the font OK returns (none means Cancel) and the font applied before the
    // dialog closes (none means no Apply).
    w.dialogs.answerFont(chosen ? std::optional<QFont>(sized(chosen)) : std::nullopt,
                         applied ? std::optional<QFont>(sized(applied)) : std::nullopt);
    w.form.frameCatalogs->popCatalogFont->trigger();
    QCOMPARE(w.form.lstCatalogs->font().pointSize(), result);
}

// Edit > Replace... and Tools > Change Prices... wired to the grid, enabled only with results.
void MainWindowTest::replaceAndChangePricesCommands()
{
    Window w;
    // Change Prices is a form the test builds and hands to the window.
    TFormChangePrices changePrices(&w.form);
    w.form.setChangePrices(&changePrices);
    QStringList menus;
    for (QAction* menu : w.form.menuBar()->actions())
        menus << menu->text();
    // The four top-level menus in order.
    QCOMPARE(menus, (QStringList{"&File", "&Edit", "&Tools", "&Help"}));
    QCOMPARE(w.form.mnuEditReplace->text(), QStringLiteral("&Replace..."));
    QCOMPARE(w.form.mnuEditReplace->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    QCOMPARE(w.form.mnuChangePrices->text(), QStringLiteral("Change &Prices..."));
    QCOMPARE(w.form.mnuTools->actions().last(), w.form.mnuChangePrices);
    QVERIFY(!w.form.mnuEdit->menuAction()->isEnabled());
    QVERIFY(!w.form.mnuChangePrices->isEnabled());
    // With no results Replace stays disabled, so triggering it shows nothing.
    w.form.mnuEditReplace->trigger();
    QVERIFY(!w.form.replaceDialog->isVisible());

    // The second argument true adds the catalog ticked.
    CatalogManager::instance().addCatalog(
        w.write(QStringLiteral("p.txt"), "kettle $12.50\ncup\nkettle 3.00\n"), true);
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("kettle"));
    w.clickSearch();
    QVERIFY(w.form.mnuEdit->menuAction()->isEnabled());
    QVERIFY(w.form.mnuChangePrices->isEnabled());

    w.form.mnuEditReplace->trigger();
    QVERIFY(w.form.replaceDialog->isVisible());
    QVERIFY(!w.form.replaceDialog->isModal());
    // Find "kettle", replace with "pot", button ReplaceAll; the request is sent as the dialog's
    // own signal instead of clicking it.
    const FindRequest replaceAll{QStringLiteral("kettle"), QStringLiteral("pot"), true,
                                 FindRequest::Button::ReplaceAll};
    Q_EMIT w.form.replaceDialog->replaceRequested(replaceAll);
    QCOMPARE(w.column(2), (QStringList{"pot $12.50", "pot 3.00"}));
    w.form.replaceDialog->hide();

    // The dialog is modal: OK is pressed once it is up.
    QTimer::singleShot(0, &changePrices, [&changePrices] {
        // Percentage 110 on both prices: 12.50 times 1.10 gives 13.75, and 3.00 gives 3.30.
        changePrices.findChild<QRadioButton*>(QStringLiteral("radioPercentage"))->click();
        changePrices.findChild<QLineEdit*>(QStringLiteral("txtAmount"))->setText(QStringLiteral("110"));
        changePrices.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    // Returns once the scripted OK has closed the modal dialog.
    w.form.mnuChangePrices->trigger();
    QCOMPARE(w.column(2), (QStringList{"pot $13.75", "pot 3.30"}));
    QCOMPARE(w.form.statusBar->currentMessage(),
             QStringLiteral("Ready: price changed in 2 records, no price in 0 records"));
    // A price change leaves the row numbers as they were.
    QCOMPARE(w.column(0), (QStringList{"1", "2"}));

    // Each change is a step of Edit > Undo, named in the menu.
    QCOMPARE(w.form.mnuEditUndo->text(), QStringLiteral("&Undo Change Prices"));
    // Undo steps back one change at a time and names the next one: after Change Prices comes
    // Replace All, and Redo offers Change Prices.
    w.form.mnuEditUndo->trigger();
    QCOMPARE(w.column(2), (QStringList{"pot $12.50", "pot 3.00"}));
    QCOMPARE(w.form.mnuEditUndo->text(), QStringLiteral("&Undo Replace All"));
    QCOMPARE(w.form.mnuEditRedo->text(), QStringLiteral("&Redo Change Prices"));
    w.form.mnuEditUndo->trigger();
    QCOMPARE(w.column(2), (QStringList{"kettle $12.50", "kettle 3.00"}));
    QVERIFY(!w.form.mnuEditUndo->isEnabled());
    // With nothing left to undo the item is disabled and plain "&Undo".
    QCOMPARE(w.form.mnuEditUndo->text(), QStringLiteral("&Undo"));
    w.form.mnuEditRedo->trigger();
    w.form.mnuEditRedo->trigger();
    QCOMPARE(w.column(2), (QStringList{"pot $13.75", "pot 3.30"}));

    // Clear All empties the grid, which Undo brings back; the rest waits for results.
    w.form.cmdClearClick();
    // Clear is itself undoable, so the Edit menu stays enabled while Replace and Change Prices
    // wait for rows.
    QVERIFY(w.form.mnuEdit->menuAction()->isEnabled());
    QVERIFY(!w.form.mnuEditReplace->isEnabled());
    QVERIFY(!w.form.mnuChangePrices->isEnabled());
    QCOMPARE(w.form.mnuEditUndo->text(), QStringLiteral("&Undo Clear"));
    w.form.mnuEditUndo->trigger();
    QCOMPARE(w.column(2), (QStringList{"pot $13.75", "pot 3.30"}));
    QVERIFY(w.form.mnuEditReplace->isEnabled());
    QVERIFY(w.form.mnuChangePrices->isEnabled());
    // A new search starts a new history.
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("kettle"));
    // The new search resets the history: neither Undo nor Redo is enabled afterwards.
    w.clickSearch();
    QCOMPARE(w.column(2), (QStringList{"kettle $12.50", "kettle 3.00"}));
    QVERIFY(!w.form.mnuEditUndo->isEnabled() && !w.form.mnuEditRedo->isEnabled());
}

void MainWindowTest::recordEditorAndGridCommands()
{
    // Edit is disabled before there are results.
    Window w;
    QVERIFY(!w.editEnabled());
    w.searchFor(QStringLiteral("kettle"), "kettle 1\nkettle 2\nkettle 3\nkettle 4\nkettle 5\n");
    // Five results plus the caption row.
    QCOMPARE(Results::rowCount(), 6);
    QVERIFY(w.editEnabled());

    // Double click on row 2, a new text, Enter presses OK: only that Record cell changes.
    QFont gridFont = w.form.grdResults->font();
    // The grid's font is raised so the check inside the editor shows the editor's text uses the
    // grid's font.
    gridFont.setPointSize(15);
    w.form.grdResults->setFont(gridFont);
    // Double click on the catalog column of row 2; the record editor comes up on that row with the
    // focus in its text.
    QVERIFY(w.inEditor([&] { w.doubleClick(2, 1); },
                       [&] {
                           QCOMPARE(w.editRecord.recordRow(), 2);
                           QCOMPARE(w.editRecord.txtRecord()->font().pointSize(), 15);
                           QCOMPARE(w.editRecord.txtRecord()->toPlainText(), QStringLiteral("kettle 2"));
                           QCOMPARE(w.editRecord.focusWidget(),
                                    static_cast<QWidget*>(w.editRecord.txtRecord()));
                           w.editRecord.txtRecord()->selectAll();
                           QTest::keyClicks(w.editRecord.txtRecord(), QStringLiteral("kettle two, edited"));
                           // Return presses OK and closes the editor.
                           QTest::keyClick(w.editRecord.txtRecord(), Qt::Key_Return);
                           QVERIFY(!w.editRecord.isVisible());
                       }));
    QCOMPARE(w.column(2),
             (QStringList{"kettle 1", "kettle two, edited", "kettle 3", "kettle 4", "kettle 5"}));
    // The edit changes only the record column; the catalog column and the numbers stay.
    QCOMPARE(w.column(1), QStringList(5, QStringLiteral("parts.txt")));
    QCOMPARE(w.column(0), (QStringList{"1", "2", "3", "4", "5"}));
    // Editing changes a record but leaves the number of results and the matches count at 5.
    QCOMPARE(CatalogManager::instance().masterResults().count(), 5);
    QCOMPARE(w.search().lblMatchesCount->text(), QStringLiteral("5"));

    // Esc leaves the cell as it was.
    QVERIFY(w.inEditor([&] { w.doubleClick(2, 2); },
                       [&] {
                           // Typed on the record column's editor, then Escape, which closes it
                           // without writing back.
                           QTest::keyClicks(w.editRecord.txtRecord(), QStringLiteral(" more"));
                           QTest::keyClick(w.editRecord.txtRecord(), Qt::Key_Escape);
                       }));
    // Column 2, row 2 still holds the earlier edit.
    QCOMPARE(Results::cell(2, 2), QStringLiteral("kettle two, edited"));

    // Cut of rows 2..3: both rows on the clipboard, gone from the grid, the rest keep their numbers.
    w.selectRows(2, 3);
    // The popup is opened so its Cut is updated for the two selected rows.
    w.grid().popGridPopup();
    QVERIFY(w.grid().popGridCut->isEnabled());
    // The window is activated and the grid focused before Ctrl+X, so the shortcut reaches it.
    w.form.activateWindow();
    w.form.grdResults->setFocus();
    QTRY_VERIFY(w.form.grdResults->hasFocus());
    QTest::keyClick(w.form.grdResults, Qt::Key_X, Qt::ControlModifier);
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    // Each copied row is number, catalog and record separated by tabs, each line ending in a
    // newline; an HTML table goes with it.
    QCOMPARE(copied->text(), QStringLiteral("2\tparts.txt\tkettle two, edited\n3\tparts.txt\tkettle 3\n"));
    QVERIFY(copied->html().contains(QStringLiteral("<td>kettle 3</td>")));
    // The remaining rows keep their original numbers 1, 4 and 5.
    QCOMPARE(w.column(0), (QStringList{"1", "4", "5"}));
    QCOMPARE(w.column(2), (QStringList{"kettle 1", "kettle 4", "kettle 5"}));
    QVERIFY(w.editEnabled());

    // Copy through the Edit menu leaves the rows; Delete of the last row disables the Edit menu.
    w.selectRows(3, 3);
    // Row 3 is now "kettle 5", numbered 5; Copy leaves the grid with 3 rows plus the caption.
    w.grid().mnuEditCopy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("5\tparts.txt\tkettle 5\n"));
    QCOMPARE(Results::rowCount(), 4);
    // Rows 1 and 2 ("kettle 1", "kettle 4") are deleted, leaving "kettle 5" alone; Delete then
    // takes that last row.
    w.selectRows(1, 2);
    w.grid().mnuEditDelete->trigger();
    QVERIFY(w.editEnabled());
    w.selectRows(1, 1);
    QTest::keyClick(w.form.grdResults, Qt::Key_Delete);
    QCOMPARE(Results::rowCount(), 1);
    // The Edit menu stays open to Undo alone.
    QVERIFY(w.editEnabled());
    QVERIFY(!w.grid().mnuEditDelete->isEnabled() && !w.form.mnuEditReplace->isEnabled());
    // Deleting rows leaves the matches count at 5, unlike Clear further down.
    QCOMPARE(w.search().lblMatchesCount->text(), QStringLiteral("5"));
    // Ctrl+Z brings the rows back one step at a time, Ctrl+Y and Ctrl+Shift+Z take them again.
    QCOMPARE(w.form.mnuEditUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Redo has two shortcuts, Ctrl+Shift+Z first.
    QCOMPARE(w.form.mnuEditRedo->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                  QKeySequence(Qt::CTRL | Qt::Key_Y)}));
    // Undo of the last Delete brings back "kettle 5" and selects it; the next two undo the menu
    // Delete and the Cut. Copy is no step, so the fourth names and undoes Edit Record.
    QTest::keyClick(w.form.grdResults, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.column(2), (QStringList{"kettle 5"}));
    QCOMPARE(Results::selection()->top, 1);
    QVERIFY(w.grid().mnuEditDelete->isEnabled());
    QTest::keyClick(w.form.grdResults, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.column(2), (QStringList{"kettle 1", "kettle 4", "kettle 5"}));
    QTest::keyClick(w.form.grdResults, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.column(2),
             (QStringList{"kettle 1", "kettle two, edited", "kettle 3", "kettle 4", "kettle 5"}));
    QCOMPARE(w.form.mnuEditUndo->text(), QStringLiteral("&Undo Edit Record"));
    QTest::keyClick(w.form.grdResults, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.column(2), (QStringList{"kettle 1", "kettle 2", "kettle 3", "kettle 4", "kettle 5"}));
    // Ctrl+Y redoes the edit and Ctrl+Shift+Z the Cut, back to rows 1, 4 and 5.
    QTest::keyClick(w.form.grdResults, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(w.form.grdResults, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.column(2), (QStringList{"kettle 1", "kettle 4", "kettle 5"}));
    QCOMPARE(w.column(0), (QStringList{"1", "4", "5"}));

    // Select All from anywhere in the window, then Clear empties grid and counts.
    CatalogManager::instance().removeCatalog(QStringLiteral("parts.txt"));
    // parts.txt was removed just before, so searchFor can add its fixed name again.
    w.searchFor(QStringLiteral("kettle"), "kettle 1\nkettle 2\nkettle 3\n");
    // The focus is in a keyword box, yet the menu's Select All selects the grid's rows.
    w.keywords().comboKeyword2->setFocus();
    w.grid().mnuEditSelectAll->trigger();
    QCOMPARE(Results::selection()->top, 1);
    QCOMPARE(Results::selection()->bottom, 3);
    // Unlike Delete, Clear zeroes the matches count and the results the manager holds.
    w.grid().mnuEditClear->trigger();
    QCOMPARE(Results::rowCount(), 1);
    QCOMPARE(w.search().lblMatchesCount->text(), QStringLiteral("0"));
    QCOMPARE(CatalogManager::instance().masterResults().count(), 0);
    // Undo of Clear brings back the grid, the counts and the results a save describes.
    w.form.mnuEditUndo->trigger();
    // Undo of Clear restores rows, count and held results together; Redo empties them again.
    QCOMPARE(w.column(2), (QStringList{"kettle 1", "kettle 2", "kettle 3"}));
    QCOMPARE(w.search().lblMatchesCount->text(), QStringLiteral("3"));
    QCOMPARE(CatalogManager::instance().masterResults().count(), 3);
    w.form.mnuEditRedo->trigger();
    QCOMPARE(Results::rowCount(), 1);
    QCOMPARE(w.search().lblMatchesCount->text(), QStringLiteral("0"));
}

void MainWindowTest::recordEditorOpeners()
{
    Window w;
    // Three results, so rows 1 to 3 can be opened.
    w.searchFor(QStringLiteral("kettle"), "kettle 1\nkettle 2\nkettle 3\n");
    ResultsGrid* grid = w.form.grdResults;
    const auto noStep = [] {};

    // The caption row never opens the editor.
    QVERIFY(!w.inEditor([&] { QTest::mouseDClick(grid->horizontalHeader()->viewport(), Qt::LeftButton); },
                        noStep));

    // Space in the grid and the popup's Edit Record open it on the current row.
    Results::selectRow(3);
    // Space opens the editor on the current row, here 3.
    QVERIFY(w.inEditor([&] { QTest::keyClick(grid, Qt::Key_Space); },
                       [&] { QCOMPARE(w.editRecord.recordRow(), 3); }));
    Results::selectRow(1);
    // The grid popup's Edit Record opens the editor on the current row, here 1.
    QVERIFY(w.inEditor(
        [&] { w.grid().popGridEdit->trigger(); },
        [&] {
            QCOMPARE(w.editRecord.recordRow(), 1);
            // A long text wraps in the box; a pasted line break is written back as a space.
            QCOMPARE(w.editRecord.txtRecord()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            // 300 x's, a newline and "end": the first paragraph is longer than one line, so it
            // wraps into more than one.
            w.editRecord.txtRecord()->setPlainText(QString(300, QLatin1Char('x')) + QStringLiteral("\nend"));
            QVERIFY(w.editRecord.txtRecord()->document()->firstBlock().layout()->lineCount() > 1);
            w.editRecord.cmdOK()->click();
        }));
    // Results::cell takes the column first: column 2, row 1 becomes 300 x's, a space and "end",
    // 304 characters; row 2 is untouched.
    QCOMPARE(Results::cell(2, 1), QString(300, QLatin1Char('x')) + QStringLiteral(" end"));
    QCOMPARE(Results::cell(2, 2), QStringLiteral("kettle 2"));

    // Cancel leaves the text; an emptied text is written as an empty record.
    QVERIFY(w.inEditor([&] { w.grid().popGridEdit->trigger(); },
                       [&] {
                           // Cancel after clearing the text keeps the 304 characters.
                           w.editRecord.txtRecord()->clear();
                           w.editRecord.cmdCancel()->click();
                       }));
    QCOMPARE(Results::cell(2, 1).size(), 304);
    QVERIFY(w.inEditor([&] { w.grid().popGridEdit->trigger(); },
                       [&] {
                           w.editRecord.txtRecord()->clear();
                           w.editRecord.cmdOK()->click();
                       }));
    // OK on an emptied text writes an empty record.
    QCOMPARE(Results::cell(2, 1), QString());
}

void MainWindowTest::gridPopupRules_data()
{
    QTest::addColumn<int>("rows");     // result rows found
    QTest::addColumn<int>("selected"); // rows selected from row 1
    QTest::addColumn<bool>("editEnabled");
    QTest::addColumn<bool>("editVisible");     // Edit Record and its separator
    QTest::addColumn<bool>("commandsEnabled"); // Cut, Copy, Delete
    QTest::addColumn<bool>("selectAllVisible");
    // No rows: Edit Record shows but is disabled, Cut, Copy and Delete are off, and Select All is
    // hidden.
    QTest::newRow("no rows") << 0 << 0 << false << true << false << false;
    QTest::newRow("one row selected") << 5 << 1 << true << true << true << true;
    // Three rows selected: Edit Record and its separator are hidden, and so is Select All.
    QTest::newRow("three rows selected") << 5 << 3 << true << false << true << false;
}

void MainWindowTest::gridPopupRules()
{
    QFETCH(int, rows);
    QFETCH(int, selected);
    QFETCH(bool, editEnabled);
    QFETCH(bool, editVisible);
    QFETCH(bool, commandsEnabled);
    QFETCH(bool, selectAllVisible);
    Window w;
    // Every generated line contains "kettle", so each becomes a result.
    if (rows > 0)
        w.searchFor(QStringLiteral("kettle"), manyLines(rows, "kettle "));
    // Rows are selected from row 1 down to the row count given.
    if (selected > 0)
        w.selectRows(1, selected);
    GridCommands& g = w.grid();
    // The popup's items are updated for the current rows and selection when it is prepared.
    g.popGridPopup();
    // A hidden item is disabled too, whatever its rule says.
    QCOMPARE(g.popGridEdit->isVisible(), editVisible);
    // Enabled is checked only for a shown item.
    if (editVisible)
        QCOMPARE(g.popGridEdit->isEnabled(), editEnabled);
    QCOMPARE(g.popGridEditSeperator->isVisible(), editVisible);
    for (QAction* command : {g.popGridCut, g.popGridCopy, g.popGridDelete})
        QCOMPARE(command->isEnabled(), commandsEnabled);
    QCOMPARE(g.popGridSelectAll->isVisible(), selectAllVisible);
    QVERIFY(g.popGridFont->isEnabled() && g.popGridFont->isVisible());

    QCOMPARE(g.popGridEdit->text(), QStringLiteral("&Edit Record..."));
    QCOMPARE(g.popGridCut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    QCOMPARE(g.popGridCopy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    QCOMPARE(g.popGridDelete->shortcut(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(g.popGridSelectAll->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    QCOMPARE(g.mnuEditSelectAll->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    QStringList captions;
    for (QAction* item : w.form.mnuEdit->actions())
        captions << item->text();
    // The Edit menu's captions in order, separators as empty text; Cut, Copy and Delete carry no
    // mnemonic.
    QCOMPARE(captions, (QStringList{"&Undo", "&Redo", "", "Cut", "Copy", "Delete", "", "Clear", "&Select All",
                                    "", "&Next Match", "Pre&vious Match", "", "&Replace..."}));
    QCOMPARE(g.mnuEditNextMatch->shortcut(), QKeySequence(Qt::Key_F3));
    QCOMPARE(g.mnuEditPreviousMatch->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    // The Edit menu is enabled only when the search found rows.
    QCOMPARE(w.editEnabled(), rows > 0);
}

// Show in Catalog opens the viewer at the row's line; a row typed in has none, and the item is
// disabled there; several rows selected hide it with Edit Record.
void MainWindowTest::showInCatalogFromThePopup()
{
    Window w;
    w.searchFor(QStringLiteral("kettle"), "KETTLES\r\nsteel kettle 12.50\r\nmug\r\nglass kettle 20.00\r\n");
    QCOMPARE(w.column(2), (QStringList{"KETTLES", "steel kettle 12.50", "glass kettle 20.00"}));
    GridCommands& g = w.grid();
    QCOMPARE(g.popGridShowInCatalog->text(), QStringLiteral("Show in &Catalog..."));

    w.selectRows(3, 3);
    g.popGridPopup();
    QVERIFY(g.popGridShowInCatalog->isVisible() && g.popGridShowInCatalog->isEnabled());
    g.popGridShowInCatalog->trigger();
    auto* viewer = w.form.findChild<CatalogViewer*>();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->markedLine(), qint64(4));
    QCOMPARE(viewer->lineCount(), qint64(4));
    QVERIFY(w.dialogs.messages.isEmpty());
    viewer->close();

    // Adds an empty row 4 that no catalog line produced, so Show in Catalog shows but is disabled
    // on it.
    Results::model()->setRowCount(4);
    w.selectRows(4, 4);
    g.popGridPopup();
    QVERIFY(g.popGridShowInCatalog->isVisible() && !g.popGridShowInCatalog->isEnabled());
    // Two rows selected hide the item.
    w.selectRows(1, 2);
    g.popGridPopup();
    QVERIFY(!g.popGridShowInCatalog->isVisible());
}

void MainWindowTest::gridFontWithApply_data()
{
    // With 1 the catalog list's popup is the last one shown before the font dialog is opened from
    // the grid's handler.
    QTest::addColumn<int>("target"); // the popup opened last: 0 the grid's, 1 the catalog list's
    QTest::addColumn<int>("applied");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("gridSize");
    QTest::addColumn<int>("listSize");
    QTest::newRow("OK") << 0 << 0 << 20 << 20 << 0;
    QTest::newRow("Apply then Cancel keeps the applied font") << 0 << 18 << 0 << 18 << 0;
    QTest::newRow("Apply then OK") << 0 << 18 << 21 << 21 << 0;
    // Apply with 18, then Cancel, after the list's popup: the list takes 18 and the grid keeps its
    // size.
    QTest::newRow("Apply serves the list after its popup") << 1 << 18 << 0 << 0 << 18;
}

void MainWindowTest::gridFontWithApply()
{
    QFETCH(int, target);
    QFETCH(int, applied);
    QFETCH(int, chosen);
    QFETCH(int, gridSize);
    QFETCH(int, listSize);
    Window w;
    const int gridBefore = w.form.grdResults->font().pointSize();
    const int listBefore = w.form.lstCatalogs->font().pointSize();
    auto sized = [&w](int points) {
        QFont font = w.form.grdResults->font();
        font.setPointSize(points);
        return font;
    };
    QMenu* popup = target == 0 ? w.grid().popGrid : w.form.frameCatalogs->popCatalog;
    // Emitting aboutToShow without showing the menu is enough to set which widget the font dialog
    // serves.
    Q_EMIT popup->aboutToShow();
    QCOMPARE(w.form.fontTarget, target);
    w.dialogs.answerFont(chosen ? std::optional<QFont>(sized(chosen)) : std::nullopt,
                         applied ? std::optional<QFont>(sized(applied)) : std::nullopt);
    // The grid popup's font handler runs for every row; the applied font reaches whichever widget
    // fontTarget names.
    w.grid().popGridFontClick();
    // A size of 0 in the data means the widget keeps the size it had before.
    QCOMPARE(w.form.grdResults->font().pointSize(), gridSize ? gridSize : gridBefore);
    QCOMPARE(w.form.lstCatalogs->font().pointSize(), listSize ? listSize : listBefore);
    // The rows grow with the font, so nothing is clipped.
    QCOMPARE(w.form.grdResults->verticalHeader()->defaultSectionSize(),
             QFontMetrics(w.form.grdResults->font()).height() + 6);
}

void MainWindowTest::gridLook()
{
    Window w;
    ResultsGrid* grid = w.form.grdResults;
    // Whole rows, one contiguous block, no editing in place; columns can be moved but not sorted.
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(grid->selectionMode(), QAbstractItemView::ContiguousSelection);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(grid->horizontalHeader()->sectionsMovable());
    QVERIFY(grid->horizontalHeader()->stretchLastSection());
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    QVERIFY(!grid->isSortingEnabled());
    QVERIFY(grid->alternatingRowColors());
    QVERIFY(grid->showGrid());
    // The alternate rows use the palette's tooltip background colour.
    QCOMPARE(grid->palette().color(QPalette::AlternateBase), grid->palette().color(QPalette::ToolTipBase));
    // A moved column is copied where it is shown.
    w.searchFor(QStringLiteral("kettle"), "kettle 1\n");
    // Logical column 2, the record, is moved to the front; the copy follows the shown order,
    // record first.
    grid->horizontalHeader()->moveSection(2, 0);
    Results::selectRow(1);
    w.grid().copyClick();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kettle 1\t1\tparts.txt\n"));
}

void MainWindowTest::highlightsFollowTheSearch()
{
    Window w;
    KeywordPanel& k = w.keywords();
    // OR between boxes 1 and 2 before searching, so rows with either keyword match.
    k.rdoOR1->setChecked(true);
    w.typeKeyword(k.comboKeyword2, QStringLiteral("teapot"));
    // searchFor types into box 1 after box 2 was typed, so the run searches for "kettle" OR
    // "teapot" and all four lines match.
    w.searchFor(QStringLiteral("kettle"), "Kettle, steel\nTeapot, iron\nteapot\nkettle lid\n");
    QTRY_VERIFY(w.idle());
    QCOMPARE(w.column(2).size(), 4);
    QVERIFY(Results::highlighter());
    // The grid's record delegate draws with the same highlighter Results holds.
    QVERIFY(w.form.grdResults->recordDelegate()->highlighter() == Results::highlighter());

    // The walk follows the search's first keyword, not what the box holds now.
    w.typeKeyword(k.comboKeyword1, QStringLiteral("teapot"));
    // Box 1 now holds "teapot", but F3 still looks for "kettle", the run's first keyword.
    w.form.grdResults->setFocus();
    QCOMPARE(Results::currentRow(), 1); // the grid took the focus on its first row
    QList<int> rows;
    // Each press goes to the window and records the current row afterwards.
    const auto press = [&](Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(&w.form, Qt::Key_F3, modifiers);
        rows << Results::currentRow();
    };
    press(Qt::NoModifier);
    press(Qt::NoModifier); // none after the last
    press(Qt::ShiftModifier);
    Results::selectRow(3);
    press(Qt::ShiftModifier);
    // From row 1, F3 finds row 4 ("kettle lid") and stays there with no later match; Shift+F3 goes
    // back to row 1. From row 3, Shift+F3 skips row 2, which has no "kettle", and lands on row 1.
    QCOMPARE(rows, (QList<int>{4, 4, 1, 1}));
}

void MainWindowTest::closeDuringSearch()
{
    Window w;
    CatalogManager::instance().setConversionDelay(std::chrono::minutes(1));
    // The long conversion delay keeps the run going when the window is closed.
    w.form.addDroppedFiles({w.writeGzipped(QStringLiteral("big.gz"), "a record\n")});
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("record"));
    QTest::mouseClick(w.search().cmdSearch, Qt::LeftButton);
    QTRY_COMPARE(w.form.statusBar->currentMessage(), QStringLiteral("Converting big.gz to text: 0%"));
    // Closing during the run ends it, with no abort box.
    w.form.close();
    // The run ends at the close: no "Search Aborted" box, and the window goes.
    QVERIFY(!w.form.isVisible());
    // Waits for the run to end, which happens through events after close.
    w.waitForRun();
    QVERIFY(w.dialogs.messages.isEmpty());
    // Nothing was found before the close, so only the caption row is left.
    QCOMPARE(Results::rowCount(), 1);
    // The next run in a window that stays open reports its abort again.
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    // The keyword is still in its box, so Search runs again; this time Abort is used with the
    // window open, and its one message comes.
    QTest::mouseClick(w.search().cmdSearch, Qt::LeftButton);
    QTRY_VERIFY(w.search().cmdAbortSearch->isEnabled());
    w.search().cmdAbortSearch->click();
    w.waitForRun();
    QCOMPARE(w.dialogs.messages.size(), 1);
    QVERIFY(w.form.isVisible());
}

void MainWindowTest::keywordFontRelaysPanel()
{
    Window w;
    const int before = w.keywords().comboKeyword1->height();
    QFont large = w.keywords().comboKeyword1->font();
    // Three times the point size, set on all three keyword boxes.
    large.setPointSize(large.pointSize() * 3);
    for (TKeyword* box : w.keywords().keywordBoxes())
        box->setFont(large);
    // Laid out again at once, not only when the window is next resized.
    QTRY_VERIFY(w.keywords().comboKeyword1->height() > before);
    QCOMPARE(w.keywords().comboKeyword1->height(), w.keywords().comboKeyword1->sizeHint().height());
    // The first join panel still starts below the first keyword box at its new height.
    QVERIFY(w.keywords().panelANDOR1->geometry().top() > w.keywords().comboKeyword1->geometry().bottom());
}

void MainWindowTest::enterOnFocusedButton()
{
    Window w;
    w.form.addDroppedFiles({w.write(QStringLiteral("a.txt"), "kettle\n")});
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("kettle"));
    w.search().cmdClear->setFocus();
    QTRY_VERIFY(w.search().cmdClear->hasFocus());
    // Return goes to the focused Clear All button, which clears instead of searching.
    QTest::keyClick(w.search().cmdClear, Qt::Key_Return);
    // Clear All did its own work; no search ran.
    QVERIFY(w.keywords().comboKeyword1->currentText().isEmpty());
    QCOMPARE(Results::rowCount(), 1);
    QVERIFY(w.dialogs.messages.isEmpty());
    // Enter on the Search button, and in a keyword box, still searches.
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("kettle"));
    // Return on the focused Search button runs the search, finding the one line.
    w.search().cmdSearch->setFocus();
    QTRY_VERIFY(w.search().cmdSearch->hasFocus());
    QTest::keyClick(w.search().cmdSearch, Qt::Key_Return);
    w.waitForRun();
    QCOMPARE(Results::rowCount(), 2);
}

void MainWindowTest::titlesAreTheirOwn()
{
    // The name is kept so it can be put back after the check changes it for the whole process.
    const QString name = QCoreApplication::applicationName();
    SetUpApplication();
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("TolvaneDesk"));
    // No display name of its own: the platform then adds nothing to the windows' titles.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    // Qt gives back the application name as the display name when none was set.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    QCoreApplication::setApplicationName(name);
}

void MainWindowTest::splitterDownNoHorizontalBar()
{
    Window w;
    auto* scroll = w.form.findChild<QScrollArea*>();
    QVERIFY(scroll);
    // Lets the layout settle before the first check.
    QApplication::processEvents();
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    // Dragging the splitter 150 pixels down makes the content taller than the scroll area, so its
    // vertical bar appears.
    w.dragSplitter(150);
    QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
    QApplication::processEvents();

    // The vertical bar takes width from the scroll area, yet no horizontal bar appears.
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
}

void MainWindowTest::tabIntoJoin_data()
{
    QTest::addColumn<bool>("or1");
    QTest::addColumn<bool>("or2");
    // Each row sets join 1 and join 2 to AND or OR before the Tab checks.
    QTest::newRow("AND, AND") << false << false;
    QTest::newRow("OR, AND") << true << false;
    QTest::newRow("AND, OR") << false << true;
    QTest::newRow("OR, OR") << true << true;
}

void MainWindowTest::tabIntoJoin()
{
    QFETCH(bool, or1);
    QFETCH(bool, or2);
    Window w;
    KeywordPanel& k = w.keywords();
    (or1 ? k.rdoOR1 : k.rdoAND1)->setChecked(true);
    (or2 ? k.rdoOR2 : k.rdoAND2)->setChecked(true);
    // Tab from the first match case box goes to the checked button of join 1, whichever it is.
    k.chkMatchCase1->setFocus();
    QTRY_VERIFY(k.chkMatchCase1->hasFocus());
    QTest::keyClick(k.chkMatchCase1, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(or1 ? k.rdoOR1 : k.rdoAND1));
    // On to the next box, its match case (when join 1 leaves it enabled), then join 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // A second Tab reaches the second keyword box.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(k.comboKeyword2));
    k.comboKeyword3->setFocus();
    QTRY_VERIFY(k.comboKeyword3->hasFocus());
    // Shift+Tab back from the third keyword box reaches the checked button of join 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(or2 ? k.rdoOR2 : k.rdoAND2));
}

// After a search and after a Delete, the row the commands act on is the one drawn selected; with no
// row drawn selected they act on nothing.
void MainWindowTest::noHiddenTarget()
{
    Window w;
    ResultsGrid* grid = w.form.grdResults;
    w.searchFor(QStringLiteral("kettle"), "kettle 1\nkettle 2\nkettle 3\nkettle 4\n");
    QTRY_VERIFY(grid->hasFocus());
    // The grid has the focus: its current row, if it has one yet, is drawn selected, and a key
    // that moves makes the first row current and selected.
    if (Results::currentRow() == 0) {
        // With no current row nothing is drawn selected, so Delete removes nothing (4 rows plus
        // the caption stay) and Down makes row 1 current.
        QVERIFY(!Results::selection());
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(Results::rowCount(), 5);
        QTest::keyClick(grid, Qt::Key_Down);
    }
    QCOMPARE(Results::currentRow(), 1);
    QVERIFY(grid->selectionModel()->isRowSelected(0, {}));
    QCOMPARE(Results::selection()->top, 1);
    QCOMPARE(Results::selection()->bottom, 1);

    // Delete takes the row drawn selected; the row that takes its place is drawn selected in turn.
    QTest::keyClick(grid, Qt::Key_Delete);
    // "kettle 1" is gone and "kettle 2", now row 1, is current and drawn selected.
    QCOMPARE(w.column(2), (QStringList{"kettle 2", "kettle 3", "kettle 4"}));
    QCOMPARE(Results::currentRow(), 1);
    QVERIFY(grid->selectionModel()->isRowSelected(0, {}));
    // Rows 2 and 3 are "kettle 3" and "kettle 4"; deleting them leaves "kettle 2", and the
    // selection is the current row.
    w.selectRows(2, 3);
    w.grid().mnuEditDelete->trigger();
    QCOMPARE(w.column(2), QStringList{"kettle 2"});
    QCOMPARE(Results::selection()->top, Results::currentRow());
    QVERIFY(grid->selectionModel()->isRowSelected(Results::currentRow() - 1, {}));

    // A selection cleared under a current row draws that row selected again.
    grid->selectionModel()->clearSelection();
    // clearSelection keeps the current index, so the grid selects that row again through events,
    // hence QTRY.
    QTRY_VERIFY(Results::selection());
    QCOMPARE(Results::selection()->top, Results::currentRow());

    // Nothing current and nothing drawn selected: Delete, Cut and Copy have no target.
    grid->selectionModel()->clear();
    // QItemSelectionModel::clear drops the current index as well as the selection.
    QApplication::processEvents();
    QVERIFY(!Results::selection());
    w.grid().popGridPopup();
    for (QAction* command : {w.grid().popGridCut, w.grid().popGridCopy, w.grid().popGridDelete,
                             w.grid().mnuEditCut, w.grid().mnuEditCopy, w.grid().mnuEditDelete})
        QVERIFY2(!command->isEnabled(), qPrintable(command->text()));
    // Delete and Cut then do nothing: "kettle 2" is still there.
    QTest::keyClick(grid, Qt::Key_Delete);
    w.grid().cutClick();
    QCOMPARE(w.column(2), QStringList{"kettle 2"});
}

// Tab and Shift+Tab go from control to control, the grid one stop among them; arrows move in it.
void MainWindowTest::tabWalksTheControls()
{
    Window w;
    ResultsGrid* grid = w.form.grdResults;
    w.searchFor(QStringLiteral("kettle"), "kettle 1\nkettle 2\nkettle 3\n");
    QTRY_VERIFY(grid->hasFocus());
    Results::selectRow(1);
    // Down moves the current row from 1 to 2 inside the grid.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(Results::currentRow(), 2);
    QVERIFY(grid->hasFocus());

    QList<QWidget*> stops;
    // At most 40 Tabs, stopping once the focus is back on the grid; the isEmpty test makes the
    // first Tab happen although the grid has the focus when the loop starts.
    for (int i = 0; i < 40 && (stops.isEmpty() || QApplication::focusWidget() != grid); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        stops << QApplication::focusWidget();
    }
    QCOMPARE(stops.last(), static_cast<QWidget*>(grid));
    QCOMPARE(Results::currentRow(), 2); // Tab did not walk the cells
    QVERIFY(stops.size() > 5);
    // Tab from the grid goes round to the catalog list first.
    QCOMPARE(stops.first(), static_cast<QWidget*>(w.form.lstCatalogs));
    // A keyword box may pass its focus to a proxy widget, so either one counts as the stop.
    for (QWidget* wanted :
         std::initializer_list<QWidget*>{w.keywords().comboKeyword1, w.keywords().comboKeyword3,
                                         w.search().cmdSearch, w.search().cmdClear})
        QVERIFY2(stops.contains(wanted) || stops.contains(wanted->focusProxy()),
                 qPrintable(wanted->objectName()));
    // Every stop is a visible, enabled widget inside the window and none is the scroll area
    // itself.
    for (QWidget* stop : stops)
        QVERIFY2(stop && stop->isVisible() && stop->isEnabled() && !qobject_cast<QScrollArea*>(stop) &&
                     w.form.isAncestorOf(stop),
                 stop ? stop->metaObject()->className() : "none");

    // Shift+Tab goes back the same way.
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ShiftModifier);
    // Shift+Tab from the grid lands on the stop before the grid in the forward walk, and Tab then
    // returns to the grid.
    QCOMPARE(QApplication::focusWidget(), stops[stops.size() - 2]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid));
}

// Ctrl+S is the list's Select All while the list has the focus, Save Results anywhere else.
void MainWindowTest::ctrlSByFocus()
{
    Window w;
    w.searchFor(QStringLiteral("kettle"), "kettle 1\n");
    // parts.txt was ticked for the search and more.txt is ticked by the drop.
    w.form.addDroppedFiles({w.write(QStringLiteral("more.txt"), "cup\n")});
    CatalogListWidget* list = w.form.lstCatalogs;
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    // Ctrl+U with the list focused unticks both catalogs.
    QTest::keyClick(list, Qt::Key_U, Qt::ControlModifier);
    QVERIFY(!w.ticked(QStringLiteral("parts.txt")) && !w.ticked(QStringLiteral("more.txt")));

    // Ctrl+S with the list focused ticks both and selects both items, and asks for no save dialog.
    QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(w.ticked(QStringLiteral("parts.txt")) && w.ticked(QStringLiteral("more.txt")));
    QCOMPARE(list->selectedItems().size(), 2);
    QVERIFY(w.dialogs.saveRequests.isEmpty());

    // The scripted answer for the save dialog Ctrl+S opens elsewhere; an empty path stands for
    // Cancel.
    w.dialogs.answerSave(QString()); // the user cancels the save dialog
    w.keywords().comboKeyword2->setFocus();
    QTRY_VERIFY(w.keywords().comboKeyword2->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(w.dialogs.saveRequests.size(), 1);
    // The queued save answer was taken, so the dialog was opened exactly once.
    QVERIFY(w.dialogs.allAnswersUsed());
}

namespace {

// The visible widgets of window that lie outside it or are cut off by a widget they lie in.
QStringList cutOff(QWidget* window)
{
    QStringList found;
    // Every descendant widget, at any depth.
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // Hidden widgets, separate windows and zero-sized widgets are skipped.
        if (!widget->isVisible() || widget->isWindow() || widget->size().isEmpty())
            continue;
        // The widget's rectangle in window coordinates, clipped by the window and then by each
        // ancestor below the window. A widget at (600, 10), 40 by 20, in a window 620 wide is
        // shown as 20 by 20 and is listed.
        const QRect whole(widget->mapTo(window, QPoint(0, 0)), widget->size());
        QRect shown = whole & window->rect();
        for (QWidget* parent = widget->parentWidget(); parent && parent != window;
             parent = parent->parentWidget())
            shown &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
        if (shown != whole) {
            const QString name = widget->objectName().isEmpty()
                                     ? QString::fromLatin1(widget->metaObject()->className())
                                     : widget->objectName();
            // emplace_back returns the new empty string, which QDebug writes the name and both
            // rectangles into.
            QDebug(&found.emplace_back()) << name << whole << "shown" << shown;
        }
    }
    return found;
}

} // namespace

void MainWindowTest::layoutAtTheExtremes_data()
{
    QTest::addColumn<QSize>("size"); // width 0: the narrowest the window allows
    // Width 0 is raised to the window's minimum width when resized.
    QTest::newRow("narrowest") << QSize(0, 533);
    QTest::newRow("620 wide") << QSize(620, 533);
    QTest::newRow("large") << QSize(1600, 1200);
}

void MainWindowTest::layoutAtTheExtremes()
{
    QFETCH(QSize, size);
    Window w;
    // 200 results, so the grid always needs its vertical scroll bar.
    w.searchFor(QStringLiteral("kettle"), manyLines(200, "kettle at www.example.com/item"));
    ResultsGrid* grid = w.form.grdResults;
    // The lower part's and the grid's heights at the starting size, before any resize.
    const int designedLower = w.form.Splitter->sizes()[1];
    const int designedGrid = grid->height();
    // The window's minimum size is the one it reports as the smallest usable.
    QCOMPARE(w.form.minimumSize(), w.form.smallestUsableSize());
    w.form.resize(size);
    // expandedTo raises a requested size below the minimum to it, which is the size the window
    // ends up with.
    QTRY_COMPARE(w.form.size(), size.expandedTo(w.form.minimumSize()));
    QApplication::processEvents();

    const QStringList cut = cutOff(&w.form);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    auto* scroll = w.form.findChild<QScrollArea*>();
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QVERIFY(grid->verticalScrollBar()->isVisible());
    for (QWidget* button : std::initializer_list<QWidget*>{w.search().cmdSearch, w.search().cmdAbortSearch,
                                                           w.search().cmdClear, grid->verticalScrollBar()})
        QVERIFY(!button->visibleRegion().isEmpty());
    // 533 is the starting height, as maximisedGridAndRememberedSplitter checks after showNormal;
    // above it the grid grows by the difference, 667 pixels at 1200.
    if (size.height() > 533) {
        // The extra height is the grid's; the groups below keep theirs.
        QCOMPARE(w.form.Splitter->sizes()[1], designedLower);
        QCOMPARE(grid->height(), designedGrid + size.height() - 533);
    }
}

// A grid remembered taller than the window gives up height on the next start: every control stays
// within the window, at 800 x 600 and at the smallest size the window allows.
void MainWindowTest::rememberedTallGridKeepsControlsReachable_data()
{
    QTest::addColumn<QSize>("size"); // empty: the smallest the window allows
    QTest::addColumn<int>("gridHeight");
    // A remembered grid height of 5000 is taller than the window; 560 is a smaller one.
    QTest::newRow("800 x 600, grid 5000") << QSize(800, 600) << 5000;
    QTest::newRow("800 x 600, grid 560") << QSize(800, 600) << 560;
    QTest::newRow("smallest, grid 5000") << QSize() << 5000;
}

void MainWindowTest::rememberedTallGridKeepsControlsReachable()
{
    QFETCH(QSize, size);
    QFETCH(int, gridHeight);
    {
        // The first window takes the size and saves its settings as it is destroyed at the end of
        // this block.
        Window w;
        w.form.resize(size.isEmpty() ? w.form.minimumSize() : size);
        QTRY_VERIFY(size.isEmpty() || w.form.size() == size);
    }
    {
        // Written after the first window closed, so its own save cannot overwrite the grid height
        // given here.
        Registry registry;
        registry.openKey(SettingsKey::MainWindow, true);
        registry.writeInteger(QStringLiteral("GridHeight"), gridHeight);
    }
    Window again;
    // The second window starts at the size the first one saved.
    if (!size.isEmpty())
        QTRY_COMPARE(again.form.size(), size);
    // boundedTo brings the window back to the requested size, or the minimum, if it came up
    // larger.
    again.form.resize(again.form.size().boundedTo(size.isEmpty() ? again.form.minimumSize() : size));
    // QTRY_VERIFY2, because the layout settles through events after the resize.
    QTRY_VERIFY2(cutOff(&again.form).isEmpty(), qPrintable(cutOff(&again.form).join(QLatin1Char('\n'))));
    KeywordPanel& k = again.keywords();
    // Each control is shown whole: its visible region's bounding rectangle covers all of it.
    for (QWidget* control : std::initializer_list<QWidget*>{
             again.search().cmdSearch, again.search().cmdAbortSearch, again.search().cmdClear,
             again.search().lblSearchTimeCount, k.comboKeyword1, k.comboKeyword2, k.comboKeyword3,
             k.chkMatchCase3, k.rdoOR2, again.form.lstCatalogs, again.form.grdResults})
        QVERIFY2(control->visibleRegion().boundingRect() == control->rect(),
                 qPrintable(control->objectName()));
}

// Maximised, the grid takes the height; the splitter's place the user chose is what is remembered.
void MainWindowTest::maximisedGridAndRememberedSplitter()
{
    int chosen = 0;
    {
        Window w;
        // A 30-pixel drag, so the grid's height differs from the designed one.
        w.dragSplitter(30);
        chosen = w.form.grdResults->height();
        QCOMPARE(chosen, TFormMain::DesignedGridHeight + 30);
        const int lower = w.form.Splitter->sizes()[1];
        w.form.showMaximized();
        // The window must come up more than 40 pixels taller than 533 for the growth to be
        // measurable.
        QTRY_VERIFY(w.form.height() > 533 + 40);
        // Maximised, all the extra height goes to the grid and the lower part keeps its size.
        QTRY_COMPARE(w.form.grdResults->height(), chosen + w.form.height() - 533);
        QCOMPARE(w.form.Splitter->sizes()[1], lower);
    }
    // Back from maximised, the grid has the height chosen, not the one the large window gave it.
    Window again;
    again.form.showNormal();
    // Back at normal size the grid has the dragged height, not the height maximising gave it.
    QTRY_COMPARE(again.form.height(), 533);
    QTRY_COMPARE(again.form.grdResults->height(), chosen);
}

void MainWindowTest::gridLinksOpen_data()
{
    // Each row: the record, the text clicked on just after "kettle ", whether the desktop opens
    // the link, the URL handed over, and the message expected.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("clickOn"); // the text under the click; it follows "kettle "
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<QString>("opened");  // empty: nothing handed to the desktop
    QTest::addColumn<QString>("message"); // empty: none
    QTest::newRow("web address") << QByteArray("kettle https://example.com/k1 9.99")
                                 << "https://example.com/k1" << true << "https://example.com/k1"
                                 << "";
    QTest::newRow("www, trailing full stop left out")
        << QByteArray("kettle www.example.com/k2.") << "www.example" << true << "http://www.example.com/k2"
        << "";
    QTest::newRow("e-mail address") << QByteArray("kettle mailto:sales@example.com") << "mailto:sales" << true
                                    << "mailto:sales@example.com"
                                    << "";
    // The desktop refuses to open it, so a message box names the address and carries the window's
    // title.
    QTest::newRow("no browser") << QByteArray("kettle https://example.com/k1") << "https://example.com/k1"
                                << false << "https://example.com/k1"
                                << "Unable to launch file: 'https://example.com/k1'";
    // Clicking the word before the link opens nothing.
    QTest::newRow("beside the link") << QByteArray("kettle from https://example.com/k1") << "from" << true
                                     << ""
                                     << "";
}

void MainWindowTest::gridLinksOpen()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, clickOn);
    QFETCH(bool, desktopOpens);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    Window w;
    // The answer the scripted desktop gives when asked to open a URL.
    w.dialogs.setOpenUrlResult(desktopOpens);
    w.searchFor(QStringLiteral("kettle"), record + '\n');
    ResultsGrid* grid = w.form.grdResults;
    // The first result row's record cell, in viewport coordinates.
    const QRect cell = grid->visualRect(grid->model()->index(0, ResultsModel::RecordColumn));
    // The middle of the words clicked on, the cell's text starting a few pixels in.
    const QFontMetrics metrics(grid->font());
    const int before = metrics.horizontalAdvance(QStringLiteral("kettle "));
    // x is the cell's left edge, 4 pixels of padding, the width of "kettle " and half the width of
    // the clicked text: with a left edge of 100, 42 and 150 pixels, x is 100 + 4 + 42 + 75 = 221.
    const QPoint at(cell.left() + 4 + before + metrics.horizontalAdvance(clickOn) / 2, cell.center().y());
    // linkAt finds a link exactly where one is to be opened.
    QCOMPARE(grid->linkAt(at).isEmpty(), opened.isEmpty());

    // Any cursor set earlier is cleared, so the shape checked is the one the grid sets on hover.
    grid->viewport()->unsetCursor();
    QTest::mouseMove(grid->viewport(), at);
    // A pointing hand over a link, the arrow elsewhere.
    QCOMPARE(grid->viewport()->cursor().shape(), opened.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    // The click hands the URL to the desktop once, or nothing beside the link.
    QCOMPARE(w.dialogs.openedUrls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    // A message comes only when the desktop could not open the link.
    QCOMPARE(w.dialogs.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(w.dialogs.messages[0].text, message);
        QCOMPARE(w.dialogs.messages[0].title, QStringLiteral("Tolvane Desk"));
    }
    // The click chose the row as any click does.
    QCOMPARE(Results::selection()->top, 1);

    // A drag that starts on the link and ends off it opens nothing.
    w.dialogs.openedUrls.clear();
    // Press on the link, release near the cell's right edge, off it.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
    QVERIFY(w.dialogs.openedUrls.isEmpty());
}

// Creates the QApplication, runs the test slots in order and returns their result as the exit
// code.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
