/*
 * Tests the Results grid helpers and Results objects: a simulated search that fills the grid
 * catalog by catalog, column fills at many start rows, deleting a selection, clearing, the enabled
 * state of the menus, selection, record bytes, copies, capturing the keyword controls and records
 * shared between lists. initTestCase builds one panel of keyword boxes, match-case boxes and join
 * radio pairs and binds it through KeywordManager for the whole run. init gives each test a fresh
 * table view and four fresh actions, binds them through Results::bindControls, clears the grid and
 * attaches a model tester; cleanup drops them again. Grid rows count from 1 because row 0 is the
 * caption row, while the model has no caption row, so grid row r is model row r - 1.
 */
#include "results.h"
#include "recordlists.h"
#include "resultsmodel.h"

#include "regularexpression.h"
#include "tkeyword.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QByteArrayList>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include <array>
#include <memory>

namespace {

// One catalog's scan: the catalog's file name and its matching records in order; a SearchRun lists
// these in the order the search visits the catalogs.
struct CatalogMatches
{
    QString name;
    QByteArrayList records;
};
using SearchRun = QList<CatalogMatches>;


// What a search run does after each catalog's scan.
void addCatalogToGrid(Results& master, const CatalogMatches& catalog)
{
    Results matches(catalog.name);
    for (const QByteArray& record : catalog.records)
        matches.add(record);
    // n is read before master.addLines, so the start row n + 1 is the first grid row after those
    // already filled; with the three bolts records in, the nuts records start at grid row 4.
    const qsizetype n = master.count();
    // Column 1 gets the catalog name in every written row because the text is not empty; column 2
    // gets each record's own text because the text is empty.
    Results::fillColumn(matches.getLines(), 1, n + 1, catalog.name);
    Results::fillColumn(matches.getLines(), 2, n + 1, QString());
    master.addLines(matches.getLines());
    // fillColumn leaves column 0 empty, so only renumber puts the numbers 1, 2, 3 ... in.
    Results::renumber();
}

// Every result row as "number|catalog|record".
QStringList resultRows()
{
    QStringList rows;
    // Starts at grid row 1 to skip the caption row.
    for (int row = 1; row < Results::rowCount(); ++row)
        rows.append(Results::cell(0, row) + u'|' + Results::cell(1, row) + u'|' + Results::cell(2, row));
    return rows;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a SearchRun as test data.
Q_DECLARE_METATYPE(SearchRun)

class TestResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void searchRun_data();
    void searchRun();
    void fillColumn_data();
    void fillColumn();
    void deleteSelected_data();
    void deleteSelected();
    void clearGridLeavesHeaderRow();
    void nullActionIsSkipped();
    void selectAllAndSelectRow();
    void recordBytesSurviveTheGrid();
    void copiesAreIndependent();
    void captureSearchInfo();
    void recordsHeldOnce();

private:
    bool menusEnabled() const;

    QWidget m_panel;
    // The widgets these point at are children of m_panel, so they live as long as the test object
    // and stay valid for the binding made in initTestCase.
    std::array<TKeyword*, 3> m_keywordBoxes{};
    std::array<QCheckBox*, 3> m_matchCaseBoxes{};
    std::array<QRadioButton*, 2> m_orButtons{};
    std::array<QRadioButton*, 2> m_andButtons{};
    // Their addresses go into the bound controls, so the slots must stay at these addresses for
    // the whole run.
    std::array<RegularExpression, 3> m_expressionSlots;

    // Remade by init before every test so no selection, enabled state or model signal checks carry
    // over from the last one.
    std::unique_ptr<QTableView> m_grid;
    std::array<std::unique_ptr<QAction>, 4> m_actions;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// Runs once: the keyword controls are bound a single time and reused by every test that reads
// them.
void TestResults::initTestCase()
{
    KeywordControls controls;
    for (int i = 0; i < 3; ++i) {
        m_keywordBoxes[i] = new TKeyword(&m_panel);
        m_matchCaseBoxes[i] = new QCheckBox(&m_panel);
        controls.keywordBoxes[i] = m_keywordBoxes[i];
        controls.matchCaseBoxes[i] = m_matchCaseBoxes[i];
        controls.expressionSlots[i] = &m_expressionSlots[i];
    }
    for (int j = 0; j < 2; ++j) {
        // Each join's pair sits in its own parent so the two are exclusive only with each other.
        auto* join = new QWidget(&m_panel);
        m_orButtons[j] = new QRadioButton(join);
        m_andButtons[j] = new QRadioButton(join);
        // Or starts checked in both joins, so a join reads as AND only when a test checks its AND
        // button.
        m_orButtons[j]->setChecked(true);
        controls.orButtons[j] = m_orButtons[j];
        controls.andButtons[j] = m_andButtons[j];
    }
    KeywordManager::bindControls(controls);
}

void TestResults::init()
{
    m_grid = std::make_unique<QTableView>();
    for (auto& action : m_actions)
        action = std::make_unique<QAction>();
    Results::bindControls(m_grid.get(), m_actions[0].get(), m_actions[1].get(), m_actions[2].get(),
                          m_actions[3].get());
    // Leaves only the caption row, so every test starts with an empty grid.
    Results::clearGrid();
    // Attached after the grid is bound so it watches the model that this test uses, and it reports
    // any break of the model's contract as a QtTest failure.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        Results::model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestResults::cleanup()
{
    // The tester goes first so it never outlives the grid whose binding supplied the model it
    // watches.
    m_tester.reset();
    m_grid.reset();
}

// Save Results, Append Results and Change Prices; the Edit menu follows them too, except that it
// stays open while there is a change to undo or redo.
bool TestResults::menusEnabled() const
{
    // m_actions[0] is the Edit menu; the other three must all match m_actions[1], and the Edit
    // menu must be on exactly when they are or when the undo stack can undo or redo. A mismatch
    // calls qFatal and stops the whole run instead of failing one case; the result is whether the
    // result actions are on.
    const bool first = m_actions[1]->isEnabled();
    for (const auto& action : m_actions) {
        if (action != m_actions[0] && action->isEnabled() != first)
            qFatal("the result actions disagree");
    }
    const QUndoStack* steps = Results::undoStack();
    if (m_actions[0]->isEnabled() != (first || steps->canUndo() || steps->canRedo()))
        qFatal("the Edit menu disagrees");
    return first;
}

// Each row gives the catalogs in scan order and the expected grid rows as number|catalog|record.
void TestResults::searchRun_data()
{
    QTest::addColumn<SearchRun>("catalogs");
    QTest::addColumn<QStringList>("rows");

    const CatalogMatches bolts{QStringLiteral("bolts.txt"),
                               {"M8 bolt 0.35", "M10 bolt 0.50", "M12 bolt 0.80"}};
    const CatalogMatches nuts{QStringLiteral("nuts.csv"), {"M8 nut 0.10", "M10 nut 0.15"}};
    const CatalogMatches none{QStringLiteral("washers.txt"), {}};

    QTest::newRow("catalog without matches") << SearchRun{none} << QStringList{};
    QTest::newRow("first catalog") << SearchRun{bolts}
                                   << QStringList{"1|bolts.txt|M8 bolt 0.35", "2|bolts.txt|M10 bolt 0.50",
                                                  "3|bolts.txt|M12 bolt 0.80"};
    QTest::newRow("second catalog follows")
        << SearchRun{bolts, nuts}
        << QStringList{"1|bolts.txt|M8 bolt 0.35", "2|bolts.txt|M10 bolt 0.50", "3|bolts.txt|M12 bolt 0.80",
                       "4|nuts.csv|M8 nut 0.10", "5|nuts.csv|M10 nut 0.15"};
    // The empty catalog adds no lines, so master's count and the next start row stay the same and
    // the numbering goes on from 3.
    QTest::newRow("numbering goes on past an empty catalog")
        << SearchRun{nuts, none, nuts}
        << QStringList{"1|nuts.csv|M8 nut 0.10", "2|nuts.csv|M10 nut 0.15", "3|nuts.csv|M8 nut 0.10",
                       "4|nuts.csv|M10 nut 0.15"};
}

void TestResults::searchRun()
{
    QFETCH(SearchRun, catalogs);
    QFETCH(QStringList, rows);

    Results master(QStringLiteral("CatalogManager"));
    for (const CatalogMatches& catalog : catalogs)
        addCatalogToGrid(master, catalog);
    // The menus are set only on this call, so it must come before menusEnabled is checked.
    Results::updateMenus();

    QCOMPARE(resultRows(), rows);
    // The grid count includes the caption row, hence one more than the result rows.
    QCOMPARE(Results::rowCount(), rows.size() + 1);
    QCOMPARE(master.count(), rows.size());
    // The result actions are on only when the search found at least one record.
    QCOMPARE(menusEnabled(), !rows.isEmpty());
}

// Worked cases: 3 grid rows and start -1 append at rows 3 to 5, giving 6; 6 rows and start 2
// overwrite rows 2 to 4 without growing; 1 row and start 4 write rows 4 to 6 and leave rows 1 to 3
// empty, giving 7. Start 0 and start 1 both write from row 1. firstWritten 0 means nothing is
// written.
void TestResults::fillColumn_data()
{
    QTest::addColumn<int>("rowsBefore"); // grid row count, caption row included
    QTest::addColumn<qint64>("startRow");
    QTest::addColumn<QByteArrayList>("records");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<int>("firstWritten");

    const QByteArrayList three{"a", "b", "c"};
    QTest::newRow("start 0 writes from row 1") << 1 << qint64(0) << three << QString() << 4 << 1;
    QTest::newRow("start 1") << 1 << qint64(1) << three << QString() << 4 << 1;
    QTest::newRow("negative start appends") << 3 << qint64(-1) << three << QString() << 6 << 3;
    QTest::newRow("inside existing rows") << 6 << qint64(2) << three << QString() << 6 << 2;
    QTest::newRow("reaching past the end grows") << 4 << qint64(3) << three << QString() << 6 << 3;
    QTest::newRow("start beyond the end") << 1 << qint64(4) << three << QString() << 7 << 4;
    QTest::newRow("text in every row") << 1 << qint64(0) << three << QStringLiteral("parts.txt") << 4 << 1;
    QTest::newRow("empty list beyond the end") << 3 << qint64(7) << QByteArrayList{} << QString() << 3 << 0;
    QTest::newRow("empty list appended")
        << 2 << qint64(-1) << QByteArrayList{} << QStringLiteral("x") << 2 << 0;
}

void TestResults::fillColumn()
{
    QFETCH(int, rowsBefore);
    QFETCH(qint64, startRow);
    QFETCH(QByteArrayList, records);
    QFETCH(QString, text);
    QFETCH(int, rowsAfter);
    QFETCH(int, firstWritten);

    // The model has no caption row, so one model row fewer than the grid count.
    Results::model()->setRowCount(rowsBefore - 1); // the model has no caption row
    Results::fillColumn(listOf(records), 2, startRow, text);

    QCOMPARE(Results::rowCount(), rowsAfter);
    for (int row = 1; row < rowsAfter; ++row) {
        // A row is written when it falls in firstWritten .. firstWritten + size - 1; a non-empty
        // text then replaces the record's own text in every written row.
        const int i = row - firstWritten;
        const bool written = firstWritten > 0 && i >= 0 && i < records.size();
        const QString expected = !written          ? QString()
                                 : !text.isEmpty() ? text
                                                   : QString::fromUtf8(records[i]);
        QCOMPARE(Results::cell(2, row), expected);
        // fillColumn never numbers rows, so column 0 stays empty.
        QCOMPARE(Results::cell(0, row), QString());
    }
}

// Rows are grid rows counted from 1. Rows that are left keep their old numbers because
// deleteSelected does not renumber: deleting 2 and 3 leaves 1, 4 and 5.
void TestResults::deleteSelected_data()
{
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<QStringList>("rowsLeft");

    QTest::newRow("rows 2..3 of 5") << QList<int>{2, 3} << 0 << QStringList{"1|r1", "4|r4", "5|r5"};
    QTest::newRow("first row") << QList<int>{1} << 0 << QStringList{"2|r2", "3|r3", "4|r4", "5|r5"};
    QTest::newRow("last row") << QList<int>{5} << 0 << QStringList{"1|r1", "2|r2", "3|r3", "4|r4"};
    QTest::newRow("every row") << QList<int>{1, 2, 3, 4, 5} << 0 << QStringList{};
    // Selecting only rows 2 and 4 deletes 2, 3 and 4: the rows from the top to the bottom of the
    // selection go.
    QTest::newRow("separate cells span a rectangle") << QList<int>{2, 4} << 0 << QStringList{"1|r1", "5|r5"};
    QTest::newRow("current cell drawn unselected is no target")
        << QList<int>{} << 3 << QStringList{"1|r1", "2|r2", "3|r3", "4|r4", "5|r5"};
    QTest::newRow("nothing selected, no current cell")
        << QList<int>{} << 0 << QStringList{"1|r1", "2|r2", "3|r3", "4|r4", "5|r5"};
}

void TestResults::deleteSelected()
{
    QFETCH(QList<int>, selectedRows);
    QFETCH(int, currentRow);
    QFETCH(QStringList, rowsLeft);

    Results master;
    addCatalogToGrid(master, {QStringLiteral("a.txt"), {"r1", "r2", "r3", "r4", "r5"}});
    Results::updateMenus();
    QItemSelectionModel* selection = m_grid->selectionModel();
    if (currentRow > 0)
        selection->setCurrentIndex(Results::model()->index(currentRow - 1, 1), QItemSelectionModel::NoUpdate);
    for (int row : selectedRows)
        selection->select(Results::model()->index(row - 1, 1), QItemSelectionModel::Select);

    Results::deleteSelected();

    QStringList left;
    for (int row = 1; row < Results::rowCount(); ++row)
        left.append(Results::cell(0, row) + u'|' + Results::cell(2, row));
    QCOMPARE(left, rowsLeft);
    // Deleting rows from the grid leaves master's records alone.
    QCOMPARE(master.count(), 5);
    QCOMPARE(menusEnabled(), !rowsLeft.isEmpty());
    // A deletion can be undone, so the Edit menu stays open even when no row is left.
    QVERIFY(m_actions[0]->isEnabled());
}

void TestResults::clearGridLeavesHeaderRow()
{
    Results master;
    addCatalogToGrid(master, {QStringLiteral("a.txt"), {"r1", "r2"}});
    Results::updateMenus();
    QVERIFY(menusEnabled());

    // The model tester attached in init checks the model's signals while the rows are removed.
    Results::clearGrid();
    QCOMPARE(Results::rowCount(), 1);
    QVERIFY(!menusEnabled());
    QCOMPARE(master.count(), 2);
    // The header caption survives the clear.
    QCOMPARE(Results::model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Record"));
}

void TestResults::nullActionIsSkipped()
{
    QAction editMenu;
    QAction save;
    // Only the Edit menu and Save are bound; the two null actions must be passed over by
    // updateMenus and clearGrid.
    Results::bindControls(m_grid.get(), &editMenu, &save, nullptr, nullptr);
    Results::fillColumn(listOf({"r1"}), 2, 0, QString());
    Results::updateMenus();
    QVERIFY(editMenu.isEnabled() && save.isEnabled());
    Results::clearGrid();
    QVERIFY(!editMenu.isEnabled() && !save.isEnabled());
    m_tester.reset(); // it watched the model the new binding replaced
}

void TestResults::selectAllAndSelectRow()
{
    Results::selectAll();
    // With only the caption row there is nothing to select, so no selection is reported.
    QVERIFY(!Results::selection());

    Results::fillColumn(listOf({"r1", "r2", "r3"}), 2, 0, QString());
    Results::selectAll();
    auto selected = Results::selection();
    QVERIFY(selected);
    QCOMPARE(selected->top, 1);
    QCOMPARE(selected->bottom, 3);
    // Three rows times three columns gives 9 selected indexes.
    QCOMPARE(m_grid->selectionModel()->selectedIndexes().size(), 9);

    Results::selectRow(2);
    selected = Results::selection();
    QCOMPARE(selected->top, 2);
    QCOMPARE(selected->bottom, 2);
    QCOMPARE(Results::currentRow(), 2);
    for (int column = 0; column < 3; ++column)
        QVERIFY(m_grid->selectionModel()->isSelected(Results::model()->index(1, column)));
    QCOMPARE(m_grid->selectionModel()->selectedIndexes().size(), 3);

    Results::selectRow(0); // the caption row cannot be selected
    // Row 4 is past the last of the three rows, so it is ignored like row 0 and row 2 stays
    // selected.
    Results::selectRow(4);
    QCOMPARE(Results::selection()->top, 2);
}

void TestResults::recordBytesSurviveTheGrid()
{
    // The single-byte record needs its length given explicitly; both records must show the same
    // text apart from the currency sign, while recordBytes keeps each one's bytes as they were
    // added.
    const QByteArray latin1("Kaffeem\xfchle \xa3 12", 16);
    const QByteArray utf8("Kaffeem\xc3\xbchle \xe2\x82\xac 12");
    Results master;
    addCatalogToGrid(master, {QStringLiteral("k.txt"), {latin1, utf8}});

    QCOMPARE(Results::cell(2, 1), QStringLiteral("Kaffeemühle £ 12"));
    QCOMPARE(Results::cell(2, 2), QStringLiteral("Kaffeemühle € 12"));
    QCOMPARE(Results::model()->recordBytes(0).toByteArray(), latin1);
    QCOMPARE(Results::model()->recordBytes(1).toByteArray(), utf8);

    Results::setCell(2, 1, QStringLiteral("Kaffeemühle £ 13"));
    // An edited cell stores the UTF-8 bytes of the new text, while master keeps the bytes it was
    // given.
    QCOMPARE(Results::model()->recordBytes(0).toByteArray(), QStringLiteral("Kaffeemühle £ 13").toUtf8());
    QCOMPARE(Results::cell(2, 1), QStringLiteral("Kaffeemühle £ 13"));
    QCOMPARE(master.getLines().at(0).toByteArray(), latin1);

    // Row 0 is the caption row, so this write changes neither the header nor the row count.
    Results::setCell(2, 0, QStringLiteral("the caption row is not a cell"));
    QCOMPARE(Results::model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Record"));
    QCOMPARE(Results::rowCount(), 3);
}

// Copy construction and assignment must give independent Results: name, lines and searchInfo
// change in one without touching the other.
void TestResults::copiesAreIndependent()
{
    Results original(QStringLiteral("bolts.txt"));
    original.add("M8 bolt");
    original.add(QByteArray("caf\xe9", 4));
    original.searchInfo.keywords[0] = QStringLiteral("bolt");
    original.searchInfo.matchCase[0] = true;

    Results copy(original);
    Results assigned;
    assigned.add("replaced");
    assigned = original;

    copy.add("only in the copy");
    copy.searchInfo.keywords[0] = QStringLiteral("nut");
    assigned.clear();
    assigned.name = QStringLiteral("other");

    QCOMPARE(original.count(), 2);
    QCOMPARE(original.name, QStringLiteral("bolts.txt"));
    QCOMPARE(original.getLines().at(1).toByteArray(), QByteArray("caf\xe9", 4));
    QCOMPARE(original.searchInfo.keywords[0], QStringLiteral("bolt"));
    QCOMPARE(copy.count(), 3);
    QCOMPARE(copy.name, QStringLiteral("bolts.txt"));
    QVERIFY(copy.searchInfo.matchCase[0]);
    QCOMPARE(assigned.searchInfo, original.searchInfo);
    QCOMPARE(assigned.count(), 0);

    // A default Results has no name and a default KeywordSnapshot.
    Results empty;
    QCOMPARE(empty.searchInfo, KeywordSnapshot());
    QVERIFY(empty.name.isEmpty());
}

// captureSearchInfo reads the controls bound in initTestCase: the three keyword texts, the three
// match-case states and, for each join, whether AND is checked. Copying the Results carries the
// snapshot along.
void TestResults::captureSearchInfo()
{
    m_keywordBoxes[0]->setEditText(QStringLiteral("bolt"));
    m_keywordBoxes[1]->setEditText(QStringLiteral("M8"));
    m_keywordBoxes[2]->setEditText(QString());
    m_matchCaseBoxes[1]->setChecked(true);
    m_andButtons[0]->setChecked(true);

    Results master(QStringLiteral("CatalogManager"));
    master.captureSearchInfo();

    KeywordSnapshot expected;
    expected.keywords = {QStringLiteral("bolt"), QStringLiteral("M8"), QString()};
    expected.matchCase = {false, true, false};
    expected.andJoin = {true, false};
    QCOMPARE(master.searchInfo, expected);
    QCOMPARE(Results(master).searchInfo, expected);
}

// Checks that filling the grid and master from one list shares the record bytes rather than
// copying them, and that later changes stay apart.
void TestResults::recordsHeldOnce()
{
    Results catalog(QStringLiteral("a.txt"));
    for (const char* record : {"kettle 1", "kettle 2", "kettle 3"})
        catalog.add(record);
    Results master(QStringLiteral("CatalogManager"));
    Results::fillColumn(catalog.getLines(), 1, 1, catalog.name);
    Results::fillColumn(catalog.getLines(), 2, 1, QString());
    master.addLines(catalog.getLines());
    // The catalog's matches, the master results and the grid point at the same bytes.
    for (int i = 0; i < 3; ++i) {
        // Equal data pointers show that the grid and master read the catalog's own bytes.
        QCOMPARE(Results::model()->recordBytes(i).data(), catalog.getLines().at(i).data());
        QCOMPARE(master.getLines().at(i).data(), catalog.getLines().at(i).data());
    }
    // An edit in the grid is the grid's alone.
    Results::setCell(2, 2, QStringLiteral("kettle two"));
    QCOMPARE(Results::cell(2, 2), QStringLiteral("kettle two"));
    QCOMPARE(catalog.getLines().at(1), QByteArrayView("kettle 2"));
    QCOMPARE(master.getLines().at(1), QByteArrayView("kettle 2"));
    // Clearing the catalog's list leaves the grid row and master's entry readable.
    catalog.clear();
    QCOMPARE(Results::cell(2, 3), QStringLiteral("kettle 3"));
    QCOMPARE(master.getLines().at(2), QByteArrayView("kettle 3"));
}

QTEST_MAIN(TestResults)
#include "tst_results.moc"
