/*
 * Drives the real main window end to end through its buttons, menus, keys and drops, with its
 * file, message and font dialogs answered by ScriptedDialogs. Each test builds a fresh Window,
 * which bundles a shown TFormMain, its synonym list and a temporary folder. Tests write catalog
 * files into that folder, add them by menu, drop or CatalogManager, then read the outcome from
 * Results, the count labels, the status bar and keyboard focus. Before each test, init removes the
 * saved settings so every window starts as on a first run. initTestCase builds one large catalog
 * body that the two abort tests share.
 */
#include "catalog.h"
#include "catalogitemdelegate.h"
#include "cataloglistwidget.h"
#include "catalogmanager.h"
#include "catalogpanel.h"
#include "keywordmanager.h"
#include "keywordpanel.h"
#include "keywordpanellayout.h"
#include "registry.h"
#include "replacedialog.h"
#include "results.h"
#include "scripteddialogs.h"
#include "searchpanel.h"
#include "testfiles.h"
#include "tformchangeprices.h"
#include "tformmain.h"
#include "tformsynonymlist.h"
#include "tkeyword.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The real main window with scripted dialogs and a folder for catalogs.
struct Window
{
    // Members are built in declaration order, so the scripted dialogs are installed before
    // TFormMain is constructed and can answer anything it asks.
    ScriptedDialogs& dialogs = ScriptedDialogs::install();
    TFormMain form;
    // This is a child of form but is declared after it, so it is destroyed first and leaves form's
    // child list; no second delete happens.
    TFormSynonymList synonymList{&form};
    QTemporaryDir dir;

    Window()
    {
        // synonymsButtonShowsList checks that this very object becomes visible, so the form must
        // be given it before any search.
        form.setSynonymList(&synonymList);
        form.show();
        // The focus checks in the tests need an exposed, active window. If exposure fails, QVERIFY
        // returns from the constructor early and activateWindow is skipped.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
    }

    KeywordPanel& keywords() { return *form.frameKeywords; }
    SearchPanel& search() { return *form.frameSearch; }

    // Names may carry a subfolder, as "old/b.txt" in droppedDuplicate. The returned path is what
    // answerOpen, drop and addCatalog take.
    QString write(const QString& name, const QByteArray& content) { return WriteTestFile(dir, name, content); }

    void drop(const QStringList& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        // QWidget::event is protected but QObject::event is public; the virtual call through the
        // cast still lands in TFormMain's override.
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // Straight to the window's own handling: there is no drag session to route it through.
        static_cast<QObject&>(form).event(&event);
        // QDropEvent does not take the mime data, and dispatch above is synchronous, so it is
        // freed here once the event is handled.
        delete data;
    }

    void typeKeyword(TKeyword* box, const QString& text)
    {
        box->setFocus();
        // Selecting first makes the typed text replace whatever the box held rather than append to
        // it.
        box->lineEdit()->selectAll();
        // Real key clicks rather than setEditText, so handlers that react to typing run, as the
        // synonyms test relies on.
        QTest::keyClicks(box->lineEdit(), text);
    }

    QStringList column(int col) const
    {
        QStringList cells;
        // Row 0 is always present (an empty grid has rowCount 1), so matches start at row 1. Five
        // matches give rowCount 6 and five cells here.
        for (int row = 1; row < Results::rowCount(); ++row)
            cells << Results::cell(col, row);
        return cells;
    }

    QStringList listItems() const
    {
        QStringList items;
        for (int i = 0; i < form.lstCatalogs->count(); ++i)
            items << form.lstCatalogs->item(i)->text();
        return items;
    }

    // Reads the manager's tick, not the list widget's selection; listClicksAndSpace checks both
    // because they are kept separately.
    bool ticked(const QString& name) { return CatalogManager::instance().findCatalog(name).isSelected(); }

    QPoint itemCenter(int row) const
    {
        return form.lstCatalogs->visualItemRect(form.lstCatalogs->item(row)).center();
    }

    bool idle()
    {
        // True only with no search running. abortLongSearch sees each of these conditions flipped
        // while a run is in progress.
        return search().cmdSearch->isEnabled() && search().cmdClear->isEnabled() &&
               !search().cmdAbortSearch->isEnabled() && !keywords().prgbarSearching->isVisible() &&
               keywords().comboKeyword1->isEnabled();
    }
};

// Builds count lines of text followed by the line's index, which makes every line distinct while
// every line still holds the same words.
QByteArray manyLines(int count, const QByteArray& text)
{
    QByteArray content;
    // The base text used in initTestCase is 55 bytes. Each line adds at most 6 digits and a
    // newline, so 62 bytes ≤ 55 + 8 and one reservation covers it: 400,000 × 63 bytes.
    content.reserve(count * (text.size() + 8));
    for (int i = 0; i < count; ++i)
        content += text + QByteArray::number(i) + '\n';
    return content;
}

} // namespace

// QtTest runs the private slots in declaration order, calls init before each one, and runs a test
// once per row of its _data function.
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
    void enterSearchesEscAborts();
    void matchCaseInterlocks_data();
    void matchCaseInterlocks();
    void keywordPanelLayoutAt300();
    void listClicksAndSpace();
    void popupOnEmptyAndFilledList();
    void synonymsButtonShowsList();
    void extensionsHiddenInDrawing();
    void droppedDuplicate_data();
    void droppedDuplicate();
    void splitterMovesScrollRange();
    void listFontWithApply_data();
    void listFontWithApply();
    void replaceAndChangePricesCommands();

private:
    // About 24 MB of lines, each holding "price" and "record", so a search of it is still going
    // when the test timers fire.
    QByteArray m_long;
};

void MainWindowTest::initTestCase()
{
    // Test mode points the standard locations, and so the saved settings, at a test folder instead
    // of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // A fixed locale, so the number texts compared below do not change with the machine's
    // settings.
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    m_long = manyLines(400'000, "an ordinary catalog record with a price 12.50 and item ");
}

void MainWindowTest::init()
{
    // Set again before each test, so no test sees a value left by the one before.
    Catalog::setRefreshRate(2000);
    // Each window starts as on a first run: the one before saved its settings when it closed.
    QFile::remove(Registry::filePath());
}

void MainWindowTest::firstStart()
{
    Window w;
    // With no catalogs and no keywords, the fresh window is idle, both joins are AND, and the
    // later match-case boxes are usable.
    QVERIFY(w.idle());
    QVERIFY(w.keywords().rdoAND1->isChecked() && w.keywords().rdoAND2->isChecked());
    QVERIFY(w.keywords().chkMatchCase2->isEnabled() && w.keywords().chkMatchCase3->isEnabled());
    for (QLabel* count : {w.search().lblSearchedCount, w.search().lblMatchesCount, w.search().lblSearchTimeCount})
        QCOMPARE(count->text(), QStringLiteral("0"));
    QCOMPARE(Results::rowCount(), 1);
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Tolvane Desk"));
    QCOMPARE(w.form.grdResults->height(), TFormMain::DesignedGridHeight);
    // Focus moves only after queued events run, hence the retrying compare.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.keywords().comboKeyword1));
    for (auto* button : {w.keywords().cmdSynonyms1, w.keywords().cmdSynonyms2, w.keywords().cmdSynonyms3})
        QVERIFY(!button->isVisible());
}

void MainWindowTest::searchEndToEnd()
{
    Window w;
    // Two catalogs from File > Add Catalog..., one dropped on the window.
    w.dialogs.answerOpen({w.write(QStringLiteral("b.txt"), "kettle b1\ncup\nkettle b2\n"),
                          w.write(QStringLiteral("Z.txt"), "KETTLE z1\r\nkettle z2\r\n")});
    // The open answer is queued before the menu is triggered, and the menu's file dialog takes
    // both paths at once.
    w.form.mnuAddCatalog->trigger();
    w.drop({w.write(QStringLiteral("a.txt"), "spoon\nkettle a1\n")});
    // The list keeps the order of adding, while the grid below orders by catalog name.
    QCOMPARE(w.listItems(), (QStringList{"b.txt", "Z.txt", "a.txt"}));
    // A dropped catalog is ticked on arrival, so it takes part in the search without a click.
    QVERIFY(w.ticked(QStringLiteral("a.txt")));

    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("kettle"));
    QTest::mouseClick(w.search().cmdSearch, Qt::LeftButton);

    // Byte order of the names: "Z.txt" before "a.txt" before "b.txt".
    QCOMPARE(w.column(1), (QStringList{"Z.txt", "Z.txt", "a.txt", "b.txt", "b.txt"}));
    // "KETTLE z1" shows the default match ignores case. The CRLF line ends of Z.txt do not reach
    // the cells.
    QCOMPARE(w.column(2), (QStringList{"KETTLE z1", "kettle z2", "kettle a1", "kettle b1", "kettle b2"}));
    QCOMPARE(w.column(0), (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(w.search().lblMatchesCount->text(), QStringLiteral("5"));
    // Seven is the record count of the ticked catalogs: 3 in b.txt, 2 in Z.txt and 2 in a.txt.
    QCOMPARE(w.search().lblSearchedCount->text(), QStringLiteral("7"));
    QVERIFY(w.search().lblSearchTimeCount->text().contains(QLatin1Char('.')));
    QCOMPARE(w.form.statusBar->currentMessage(), QStringLiteral("Ready"));
    QTRY_VERIFY(w.form.grdResults->hasFocus());
    QVERIFY(w.idle());
    // The keyword just searched is put first in the box's history.
    QCOMPARE(w.keywords().comboKeyword1->itemText(0), QStringLiteral("kettle"));

    // Clear All empties keywords, grid and counts and keeps the history.
    QTest::mouseClick(w.search().cmdClear, Qt::LeftButton);
    QCOMPARE(Results::rowCount(), 1);
    QVERIFY(w.keywords().comboKeyword1->currentText().isEmpty());
    // The single remaining item is the history entry "kettle", while the edit text is empty.
    QCOMPARE(w.keywords().comboKeyword1->count(), 1);
    QCOMPARE(w.search().lblSearchTimeCount->text(), QStringLiteral("0"));
}

void MainWindowTest::refusalGivesFocusBack()
{
    Window w;
    // Calls the drop handling directly, without a drop event.
    w.form.addDroppedFiles({w.write(QStringLiteral("a.txt"), "x\n")});
    w.form.frameSearch->cmdSearch->setFocus();
    // A search with every keyword box empty must be refused with one message, and focus must go to
    // the first keyword box even though Search had it.
    QTest::mouseClick(w.search().cmdSearch, Qt::LeftButton);
    QCOMPARE(w.dialogs.messages.size(), 1);
    QCOMPARE(w.dialogs.messages[0].title, QStringLiteral("No keywords entered"));
    QVERIFY(w.idle());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.keywords().comboKeyword1));
}

void MainWindowTest::abortLongSearch()
{
    Window w;
    // 1.txt is searched first and quickly. 2.txt is the long one, during which the abort is sent.
    w.form.addDroppedFiles({w.write(QStringLiteral("1.txt"), "kettle\n"), w.write(QStringLiteral("2.txt"), m_long)});
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("price"));
    bool sawRunningState = false;
    QTimer abort;
    // The click on Search returns only when the run ends, so this zero-interval timer fires from
    // inside the events the run handles. It acts only once the status names 2.txt, and after the
    // abort that status no longer matches, so it acts no more.
    QObject::connect(&abort, &QTimer::timeout, [&] {
        if (w.form.statusBar->currentMessage() != QStringLiteral("Searching 2.txt..."))
            return;
        // While the run is going, the list and a dropped file are refused, Abort is offered.
        sawRunningState = !w.form.lstCatalogs->isEnabled() && w.search().cmdAbortSearch->isEnabled() &&
                          !w.search().cmdSearch->isEnabled() && w.keywords().prgbarSearching->isVisible() &&
                          !w.form.mnuAddCatalog->isEnabled() && !w.form.mnuOptions->isEnabled();
        // Dropped mid-run, this file must be refused. The list check after the run shows it never
        // arrived.
        w.form.addDroppedFiles({w.write(QStringLiteral("3.txt"), "x\n")});
        QTest::mouseClick(w.search().cmdAbortSearch, Qt::LeftButton);
    });
    abort.start(0);
    QTest::mouseClick(w.search().cmdSearch, Qt::LeftButton);

    QVERIFY(sawRunningState);
    QCOMPARE(w.dialogs.messages.size(), 1);
    QCOMPARE(w.dialogs.messages[0].text, QStringLiteral("Search Aborted\nResults obtained remain in the 'Results Grid'"));
    QCOMPARE(w.listItems(), (QStringList{"1.txt", "2.txt"}));
    QCOMPARE(Results::rowCount(), 1); // 1.txt had no "price"; the aborted catalog adds nothing
    // Only 1.txt's single record counts. Nothing from the aborted catalog is counted.
    QCOMPARE(w.search().lblSearchedCount->text(), QStringLiteral("1"));
    QCOMPARE(w.form.statusBar->currentMessage(), QStringLiteral("Ready"));
    QVERIFY(w.idle());
    QVERIFY(w.form.lstCatalogs->isEnabled());
    // Everything switched off for the run is back on.
    QVERIFY(w.form.mnuAddCatalog->isEnabled() && w.form.mnuOptions->isEnabled());
}

void MainWindowTest::enterSearchesEscAborts()
{
    Window w;
    w.form.addDroppedFiles({w.write(QStringLiteral("big.txt"), m_long)});
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("record"));
    bool escSent = false;
    QTimer esc;
    // escSent guards against a second Escape, since the timer keeps firing until the run ends.
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (!escSent && w.search().cmdAbortSearch->isEnabled()) {
            escSent = true;
            // Escape goes to the combo box itself, not its line edit, and still aborts the run.
            QTest::keyClick(w.keywords().comboKeyword1, Qt::Key_Escape);
        }
    });
    esc.start(0);
    // Return in the keyword box starts the search. keyClick returns only after the run has ended.
    QTest::keyClick(w.keywords().comboKeyword1->lineEdit(), Qt::Key_Return);
    QVERIFY(escSent);
    QCOMPARE(w.dialogs.messages.size(), 1);
    QCOMPARE(w.dialogs.messages[0].text, QStringLiteral("Search Aborted\nResults obtained remain in the 'Results Grid'"));
    QVERIFY(w.idle());
}

void MainWindowTest::matchCaseInterlocks_data()
{
    // Steps: "or1", "and1", "or2", "and2", "c1", "c2" (click a join button or tick a box).
    QTest::addColumn<QStringList>("steps");
    // checked and enabled give the final state of match-case boxes 1, 2 and 3, in that order.
    QTest::addColumn<QList<bool>>("checked");
    QTest::addColumn<QList<bool>>("enabled");
    QTest::newRow("OR OR: box 1 ticks 2 and 3") << QStringList{"or1", "or2", "c1"} << QList<bool>{true, true, true}
                                                << QList<bool>{true, false, false};
    QTest::newRow("AND OR: box 2 ticks 3, box 1 alone") << QStringList{"or2", "c2", "c1"}
                                                        << QList<bool>{true, true, true} << QList<bool>{true, true, false};
    QTest::newRow("AND OR: box 1 changes nothing else") << QStringList{"or2", "c1"} << QList<bool>{true, false, false}
                                                        << QList<bool>{true, true, false};
    // Both joins start as AND, so "or1" then "and1" returns join 1 to its start. Box 1 is ticked
    // and unticked, box 2 stays ticked, and all three end enabled.
    QTest::newRow("OR then AND keeps box 2") << QStringList{"c1", "or1", "and1", "c1"}
                                             << QList<bool>{false, true, false} << QList<bool>{true, true, true};
}

void MainWindowTest::matchCaseInterlocks()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<bool>, checked);
    QFETCH(QList<bool>, enabled);
    Window w;
    KeywordPanel& k = w.keywords();
    const std::map<QString, QAbstractButton*> buttons{{"or1", k.rdoOR1},        {"and1", k.rdoAND1},
                                                      {"or2", k.rdoOR2},        {"and2", k.rdoAND2},
                                                      {"c1", k.chkMatchCase1}, {"c2", k.chkMatchCase2}};
    for (const QString& step : steps)
        QTest::mouseClick(buttons.at(step), Qt::LeftButton, {}, QPoint(4, buttons.at(step)->height() / 2));
    const std::array<QCheckBox*, 3> boxes{k.chkMatchCase1, k.chkMatchCase2, k.chkMatchCase3};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(boxes[i]->isChecked(), checked[i]);
        QCOMPARE(boxes[i]->isEnabled(), enabled[i]);
    }
}

void MainWindowTest::keywordPanelLayoutAt300()
{
    KeywordPanelLayout::Sizes sizes;
    sizes.radioButton = QSize(50, 17);
    sizes.matchCase = QSize(30, 25);
    // A pure computation: panel width 300 with the given radio button and match-case sizes, and no
    // widgets involved.
    const auto layout = KeywordPanelLayout::compute(300, sizes);
    for (const QRect& box : layout.keywordBoxes) {
        QCOMPARE(box.width(), 240);
        // Boxes span 20 to 260, leaving room for the synonyms buttons on the left and match case
        // on the right.
        QCOMPARE(box.left(), 20);
    }
    for (const QRect& panel : layout.joinPanels)
        QCOMPARE(panel.width(), 280);
    QCOMPARE(layout.andButton.left(), 90);
    // OR sits at 142 = 90 + 50 (the radio button width) + 2.
    QCOMPARE(layout.orButton.left(), 142);
    for (const QRect& box : layout.matchCaseBoxes)
        QCOMPARE(box.left(), 260);
    QCOMPARE(layout.keywordBoxes[0].top(), 35);
    // Each row 5 pixels below the one above; match case and synonyms buttons level with their box.
    QCOMPARE(layout.joinPanels[0].top(), layout.keywordBoxes[0].bottom() + 1 + 5);
    // QRect::bottom() is top + height − 1, so the + 1 gives the first row below the rect, and the
    // 5 is the gap.
    QCOMPARE(layout.keywordBoxes[1].top(), layout.joinPanels[0].bottom() + 1 + 5);
    QCOMPARE(layout.keywordBoxes[2].top(), layout.joinPanels[1].bottom() + 1 + 5);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(layout.matchCaseBoxes[i].top(), layout.keywordBoxes[i].top());
        // At x = 2 the synonyms buttons sit in the 20-pixel margin left of their box.
        QCOMPARE(layout.synonymsButtons[i].topLeft(), QPoint(2, layout.keywordBoxes[i].top()));
    }
}

void MainWindowTest::listClicksAndSpace()
{
    Window w;
    // false adds the catalog unticked, so the first click below is what ticks it.
    CatalogManager::instance().addCatalog(w.write(QStringLiteral("a.txt"), "x\n"), false);
    CatalogManager::instance().addCatalog(w.write(QStringLiteral("b.txt"), "x\n"), false);
    QWidget* viewport = w.form.lstCatalogs->viewport();

    // A left click toggles the tick and the list selection together; a second click clears both.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.itemCenter(0));
    QVERIFY(w.ticked(QStringLiteral("a.txt")));
    QVERIFY(w.form.lstCatalogs->item(0)->isSelected());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.itemCenter(0));
    QVERIFY(!w.ticked(QStringLiteral("a.txt")));
    QVERIFY(!w.form.lstCatalogs->item(0)->isSelected());

    // A right click makes b current for the popup and ticks nothing.
    QTest::mouseClick(viewport, Qt::RightButton, {}, w.itemCenter(1));
    QCOMPARE(CatalogManager::instance().currentItemName(), QStringLiteral("b.txt"));
    QVERIFY(!w.ticked(QStringLiteral("b.txt")));
    QVERIFY(!w.form.lstCatalogs->item(1)->isSelected());
    // Lets the popup from the right click come up, then closes it so the following keys reach the
    // list.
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
    QCOMPARE(CatalogManager::instance().currentItemName(), QStringLiteral("a.txt"));
    QVERIFY(w.form.lstCatalogs->selectedItems().isEmpty());
}

void MainWindowTest::popupOnEmptyAndFilledList()
{
    Window w;
    CatalogPanel& p = *w.form.frameCatalogs;
    // Prepares the popup's actions as opening it would. On an empty list each item name shows as
    // '<NA>' and the per-item actions are off.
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
    // NoUpdate makes a.txt current without selecting it, so Remove names it while Remove Selected
    // stays off until Select All.
    w.form.lstCatalogs->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    p.popCatalogPopup();
    QCOMPARE(p.popCatalogRemove->text(), QStringLiteral("&Remove 'a.txt'"));
    QVERIFY(p.popCatalogRemove->isEnabled());
    QVERIFY(!p.popCatalogRemoveSelected->isEnabled());
    p.popCatalogSelectAll->trigger();
    // The actions are recomputed only when the popup is prepared again.
    p.popCatalogPopup();
    QVERIFY(p.popCatalogRemoveSelected->isEnabled());
    // Sort is a checkable action mirroring the manager's sorted state.
    p.popCatalogSort->trigger();
    QVERIFY(CatalogManager::instance().isSorted());
    QVERIFY(p.popCatalogSort->isChecked());
    // Removing the current item removes the only catalog.
    p.popCatalogRemove->trigger();
    QCOMPARE(w.form.lstCatalogs->count(), 0);
}

void MainWindowTest::synonymsButtonShowsList()
{
    Window w;
    // The synonym list is '|'-separated and includes "motor car", which the file holds. It is
    // cleared at the end because the map outlives the window.
    KeywordManager::synonyms()["car"] = "auto|motor car";
    w.form.addDroppedFiles({w.write(QStringLiteral("a.txt"), "motor car 1\n")});
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("car"));
    QTest::mouseClick(w.search().cmdSearch, Qt::LeftButton);
    // The button appears only after a search with that keyword.
    QVERIFY(w.keywords().cmdSynonyms1->isVisible());
    QTest::mouseClick(w.keywords().cmdSynonyms1, Qt::LeftButton);
    QVERIFY(w.synonymList.isVisible());
    QCOMPARE(w.synonymList.windowTitle(), QStringLiteral("car - Synonyms"));
    // Typing in the box hides its synonyms at once.
    QTest::keyClick(w.keywords().comboKeyword1->lineEdit(), Qt::Key_S);
    // The test types one key only, and the button is already gone.
    QVERIFY(!w.keywords().cmdSynonyms1->isVisible());
    KeywordManager::synonyms().clear();
}

void MainWindowTest::extensionsHiddenInDrawing()
{
    // Only the last suffix is dropped. A name with no dot, or with only a leading dot, is kept
    // whole.
    QCOMPARE(CatalogItemDelegate::withoutExtension(QStringLiteral("prices.2004.txt")), QStringLiteral("prices.2004"));
    QCOMPARE(CatalogItemDelegate::withoutExtension(QStringLiteral("README")), QStringLiteral("README"));
    QCOMPARE(CatalogItemDelegate::withoutExtension(QStringLiteral(".profile")), QStringLiteral(".profile"));
}

void MainWindowTest::droppedDuplicate_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("Yes replaces") << true;
    QTest::newRow("No keeps the old one") << false;
}

void MainWindowTest::droppedDuplicate()
{
    QFETCH(bool, replace);
    Window w;
    const QString old = w.write(QStringLiteral("old/b.txt"), "x\n");
    CatalogManager::instance().addCatalog(old, false);
    const QString dropped = w.write(QStringLiteral("new/b.txt"), "x\n");
    // The answer is queued before the drop. Only b.txt clashes, so exactly one question is asked.
    w.dialogs.answerMessage(replace ? MessageAnswer::Yes : MessageAnswer::No);
    w.drop({w.write(QStringLiteral("new/a.txt"), "x\n"), dropped, w.write(QStringLiteral("new/c.txt"), "x\n")});
    QCOMPARE(w.dialogs.messages.size(), 1);
    QCOMPARE(w.dialogs.messages[0].title, QStringLiteral("Duplicate Catalog"));
    // Yes removes the old b.txt and adds the dropped one in drop order. No keeps the old one first
    // and skips the new one.
    QCOMPARE(w.listItems(), replace ? (QStringList{"a.txt", "b.txt", "c.txt"}) : (QStringList{"b.txt", "a.txt", "c.txt"}));
    QCOMPARE(CatalogManager::instance().findCatalog(QStringLiteral("b.txt")).getPath(), replace ? dropped : old);
    QVERIFY(w.ticked(QStringLiteral("a.txt")) && w.ticked(QStringLiteral("c.txt")));
    // The new b.txt is ticked like every dropped file. The kept old one was added unticked.
    QCOMPARE(w.ticked(QStringLiteral("b.txt")), replace);
}

void MainWindowTest::splitterMovesScrollRange()
{
    Window w;
    // The range is the height the window needs: grid top, the grid's designed height, the splitter
    // handle, the splitter's minimum for the lower pane, and the status bar.
    const int before = w.form.updateScrollRange();
    QCOMPARE(before, w.form.grdResults->geometry().top() + TFormMain::DesignedGridHeight + w.form.Splitter->handleWidth() +
                         TFormMain::SplitterMinimum + w.form.statusBar->height());
    // Moves 50 pixels from the lower pane to the grid, keeping the total, so the needed range
    // grows by exactly 50.
    w.form.Splitter->setSizes({TFormMain::DesignedGridHeight + 50, w.form.Splitter->sizes()[1] - 50});
    QCOMPARE(w.form.updateScrollRange(), before + 50);
}

void MainWindowTest::listFontWithApply_data()
{
    // These columns feed answerFont's two answers. result is the list's point size after the font
    // action.
    QTest::addColumn<int>("applied"); // point size applied before closing, 0: none
    QTest::addColumn<int>("chosen");  // point size confirmed with OK, 0: cancelled
    QTest::addColumn<int>("result");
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
    // Copies the list's current font and changes only its size, so only point size differs between
    // answers.
    auto sized = [&w](int points) {
        QFont font = w.form.lstCatalogs->font();
        font.setPointSize(points);
        return font;
    };
    // Answers are queued before the Font action runs its dialog.
    w.dialogs.answerFont(chosen ? std::optional<QFont>(sized(chosen)) : std::nullopt,
                         applied ? std::optional<QFont>(sized(applied)) : std::nullopt);
    w.form.frameCatalogs->popCatalogFont->trigger();
    QCOMPARE(w.form.lstCatalogs->font().pointSize(), result);
}

// Edit > Replace... and Tools > Change Prices... wired to the grid, enabled only with results.
void MainWindowTest::replaceAndChangePricesCommands()
{
    Window w;
    // Parented to the form but declared after w, so it is destroyed first and leaves the form's
    // child list.
    TFormChangePrices changePrices(&w.form);
    w.form.setChangePrices(&changePrices);
    QStringList menus;
    for (QAction* menu : w.form.menuBar()->actions())
        menus << menu->text();
    QCOMPARE(menus, (QStringList{"&File", "&Edit", "&Tools", "&Help"}));
    QCOMPARE(w.form.mnuEditReplace->text(), QStringLiteral("&Replace..."));
    QCOMPARE(w.form.mnuEditReplace->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    QCOMPARE(w.form.mnuChangePrices->text(), QStringLiteral("Change &Prices..."));
    QCOMPARE(w.form.mnuTools->actions().last(), w.form.mnuChangePrices);
    // With an empty grid both commands are off, and triggering Replace shows no dialog.
    QVERIFY(!w.form.mnuEdit->menuAction()->isEnabled());
    QVERIFY(!w.form.mnuChangePrices->isEnabled());
    w.form.mnuEditReplace->trigger();
    QVERIFY(!w.form.replaceDialog->isVisible());

    // true ticks the catalog, so the search below covers it.
    CatalogManager::instance().addCatalog(w.write(QStringLiteral("p.txt"), "kettle $12.50\ncup\nkettle 3.00\n"), true);
    w.typeKeyword(w.keywords().comboKeyword1, QStringLiteral("kettle"));
    QTest::mouseClick(w.search().cmdSearch, Qt::LeftButton);
    QVERIFY(w.form.mnuEdit->menuAction()->isEnabled());
    QVERIFY(w.form.mnuChangePrices->isEnabled());

    w.form.mnuEditReplace->trigger();
    QVERIFY(w.form.replaceDialog->isVisible());
    QVERIFY(!w.form.replaceDialog->isModal());
    const FindRequest replaceAll{QStringLiteral("kettle"), QStringLiteral("pot"), true, FindRequest::Button::ReplaceAll};
    // Emitting the dialog's signal directly skips typing into it; Replace All rewrites both
    // matched records.
    Q_EMIT w.form.replaceDialog->replaceRequested(replaceAll);
    QCOMPARE(w.column(2), (QStringList{"pot $12.50", "pot 3.00"}));
    w.form.replaceDialog->hide();

    // The dialog is modal: OK is pressed once it is up.
    QTimer::singleShot(0, &changePrices, [&changePrices] {
        changePrices.findChild<QRadioButton*>(QStringLiteral("radioPercentage"))->click();
        changePrices.findChild<QLineEdit*>(QStringLiteral("txtAmount"))->setText(QStringLiteral("110"));
        changePrices.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    w.form.mnuChangePrices->trigger();
    // 110 percent: 12.50 × 1.10 = 13.75 and 3.00 × 1.10 = 3.30, with the "$" kept in place.
    QCOMPARE(w.column(2), (QStringList{"pot $13.75", "pot 3.30"}));
    QCOMPARE(w.form.statusBar->currentMessage(), QStringLiteral("Ready"));
    // The row numbers are unchanged by the price edit.
    QCOMPARE(w.column(0), (QStringList{"1", "2"}));

    // Calling the Clear All handler directly empties the grid, which turns both commands off
    // again.
    w.form.cmdClearClick();
    QVERIFY(!w.form.mnuEdit->menuAction()->isEnabled());
    QVERIFY(!w.form.mnuChangePrices->isEnabled());
}

// QTEST_MAIN creates the application object that widgets need. The .moc include is required
// because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
