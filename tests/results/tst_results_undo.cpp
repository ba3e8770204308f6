/*
 * Qt Test suite for the undo stack of the Results grid: each editing command must push one step,
 * named for the command, whose undo and redo give back the grid rows exactly. init binds a fresh
 * QTableView to Results, makes the record editor, installs ScriptedDialogs and fills six rows from
 * two catalogs; perform drives one command through the Results, ResultsFind and editor calls.
 * Snapshots from GridRows before and after are compared. Further tests cover many levels, the
 * stack emptied by a new fill, an unchanged edit and menu enabling.
 */
#include "gridstate.h"
#include "recordlist.h"
#include "results.h"
#include "resultsfind.h"
#include "resultsmodel.h"
#include "scripteddialogs.h"
#include "tformeditrecord.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include <deque>
#include <memory>

namespace {

// One value for each command perform can run; Q_DECLARE_METATYPE lets it serve as a test data
// column.
enum class Command
{
    Replace,
    ReplaceAll,
    Delete,
    Cut,
    EditRecord,
    Clear
};

// Two catalogs' matches as a search leaves them, with their lines, a record that is not UTF-8 and
// an empty one among them.
void fillGrid()
{
    const QByteArrayList first{"Kettle, steel $24.90", "Teapot caf\xe9 $12.00", "", "Lamp, steel shade"};
    const QByteArrayList second{"Mug, steel \xc3\xa9 $3.50", "Chair $45.00"};
    Results::clearGrid();
    // start is the first row of each catalog: a.txt fills rows 1 to 4, b.txt rows 5 and 6.
    qint64 start = 1;
    const std::pair<QString, QByteArrayList> catalogs[] = {{QStringLiteral("a.txt"), first},
                                                           {QStringLiteral("b.txt"), second}};
    for (const auto& [name, records] : catalogs) {
        RecordList list;
        std::deque<qint64> lines;
        for (const QByteArray& record : records) {
            list.add(record);
            // Line numbers are 10 times start plus the position, so a.txt gets 10 to 13 and b.txt
            // 50 and 51.
            lines.push_back(10 * start + qint64(lines.size()));
        }
        Results::fillColumn(list, 1, start, name);
        Results::fillColumn(list, 2, start, QString());
        CatalogStamp stamp;
        stamp.path = QStringLiteral("/catalogs/") + name;
        stamp.size = 100;
        Results::fillOrigins(std::move(lines), start, stamp);
        start += records.size();
    }
    Results::renumber();
}

} // namespace

Q_DECLARE_METATYPE(Command)

class TestResultsUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void undoAndRedoRestoreTheGrid_data();
    void undoAndRedoRestoreTheGrid();
    void manyLevels();
    void newSearchEmptiesTheStack();
    void unchangedRecordIsNoStep();
    void editMenuStaysOpenToUndo();

private:
    void perform(Command command);

    std::unique_ptr<QTableView> m_grid;
    std::unique_ptr<TFormEditRecord> m_editor;
    // Points to the dialogs installed in init; undoAndRedoRestoreTheGrid requires its messages to
    // stay empty.
    ScriptedDialogs* m_dialogs = nullptr;
};

void TestResultsUndo::init()
{
    // Controls other than the grid are left null here.
    m_grid = std::make_unique<QTableView>();
    Results::bindControls(m_grid.get(), nullptr, nullptr, nullptr, nullptr);
    m_editor = std::make_unique<TFormEditRecord>();
    m_dialogs = &ScriptedDialogs::install();
    fillGrid();
}

void TestResultsUndo::cleanup()
{
    m_editor.reset();
    m_grid.reset();
}

void TestResultsUndo::perform(Command command)
{
    switch (command) {
    case Command::Replace:
        Results::selectRow(2);
        ResultsFind::replace(
            {QStringLiteral("steel"), QStringLiteral("cast iron"), true, FindRequest::Button::Replace});
        break;
    case Command::ReplaceAll:
        ResultsFind::replace(
            {QStringLiteral("STEEL"), QStringLiteral("brass"), false, FindRequest::Button::ReplaceAll});
        break;
    case Command::Delete:
        // The row 2 selection is replaced by rows 1 to 3 across all three columns, so three of the
        // six rows go.
        Results::selectRow(2);
        m_grid->selectionModel()->select(
            QItemSelection(Results::model()->index(1, 0), Results::model()->index(3, 2)),
            QItemSelectionModel::ClearAndSelect);
        Results::deleteSelected();
        break;
    case Command::Cut:
        // Row 5 is b.txt's first record; it reaches the clipboard before the delete named Cut.
        Results::selectRow(5);
        Results::copySelectionToClipboard();
        Results::deleteSelected(QStringLiteral("Cut"));
        break;
    case Command::EditRecord:
        // Row 2 is a.txt's Windows-1252 teapot record.
        Results::selectRow(2);
        m_editor->show();
        m_editor->txtRecord()->setPlainText(QStringLiteral("Teapot, edited"));
        m_editor->cmdOKClick();
        break;
    case Command::Clear:
        // Removes every row from 1 on, under the step name Clear.
        Results::removeRows(QStringLiteral("Clear"), 1, Results::rowCount() - 1);
        break;
    }
}

void TestResultsUndo::undoAndRedoRestoreTheGrid_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("Replace: the first record below the selection") << Command::Replace << "Replace" << 6;
    QTest::newRow("Replace All, any case") << Command::ReplaceAll << "Replace All" << 6;
    QTest::newRow("Delete of rows 2 to 4") << Command::Delete << "Delete" << 3;
    QTest::newRow("Cut of row 5") << Command::Cut << "Cut" << 5;
    QTest::newRow("Edit Record of a Windows-1252 record") << Command::EditRecord << "Edit Record" << 6;
    QTest::newRow("Clear") << Command::Clear << "Clear" << 0;
}

void TestResultsUndo::undoAndRedoRestoreTheGrid()
{
    QFETCH(Command, command);
    QFETCH(QString, name);
    QFETCH(int, rowsAfter);

    const QByteArrayList before = GridRows();
    perform(command);
    const QByteArrayList after = GridRows();
    // The command must change the grid, or the undo checks would prove nothing.
    QVERIFY(after != before);
    QCOMPARE(after.size(), rowsAfter);
    QUndoStack* steps = Results::undoStack();
    QCOMPARE(steps->count(), 1);
    QCOMPARE(steps->undoText(), name);
    if (command == Command::Cut)
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("5\tb.txt\tMug, steel \u00e9 $3.50\n"));

    steps->undo();
    QCOMPARE(GridRows(), before);
    QCOMPARE(steps->redoText(), name);
    // Redo and a second undo show that both directions can be repeated.
    steps->redo();
    QCOMPARE(GridRows(), after);
    steps->undo();
    QCOMPARE(GridRows(), before);
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestResultsUndo::manyLevels()
{
    QUndoStack* steps = Results::undoStack();
    // states[i] is the grid after i commands.
    QList<QByteArrayList> states{GridRows()};
    for (Command command : {Command::ReplaceAll, Command::Delete, Command::EditRecord, Command::Cut}) {
        perform(command);
        states << GridRows();
    }
    QCOMPARE(steps->count(), 4);
    QCOMPARE(steps->undoText(), QStringLiteral("Cut"));
    for (int level = 3; level >= 0; --level) {
        steps->undo();
        QCOMPARE(GridRows(), states[level]);
    }
    QVERIFY(!steps->canUndo());
    QCOMPARE(steps->redoText(), QStringLiteral("Replace All"));
    for (int level = 1; level <= 4; ++level) {
        steps->redo();
        QCOMPARE(GridRows(), states[level]);
    }
    // A new change after an undo drops the steps that were undone.
    steps->undo();
    Results::removeRows(QStringLiteral("Delete"), 1, 1);
    QVERIFY(!steps->canRedo());
    // The new step replaces the undone Cut, so the count stays 4.
    QCOMPARE(steps->count(), 4);
}

void TestResultsUndo::newSearchEmptiesTheStack()
{
    perform(Command::Delete);
    perform(Command::ReplaceAll);
    QCOMPARE(Results::undoStack()->count(), 2);
    fillGrid(); // what a search does first
    QCOMPARE(Results::undoStack()->count(), 0);
    QVERIFY(!Results::undoStack()->canUndo());
}

void TestResultsUndo::unchangedRecordIsNoStep()
{
    const QByteArrayList before = GridRows();
    Results::selectRow(2);
    m_editor->show();
    // OK with the text untouched.
    m_editor->cmdOKClick();
    // The Windows-1252 record keeps its bytes: nothing was written.
    QCOMPARE(GridRows(), before);
    QCOMPARE(Results::undoStack()->count(), 0);
}

void TestResultsUndo::editMenuStaysOpenToUndo()
{
    QAction editMenu;
    QAction cut;
    QAction replace;
    Results::bindControls(m_grid.get(), &editMenu, nullptr, nullptr, nullptr);
    Results::setRowCommands({&cut, &replace});
    fillGrid();
    Results::updateMenus(); // as the end of a search does
    QVERIFY(editMenu.isEnabled() && cut.isEnabled() && replace.isEnabled());

    // After Clear the edit menu stays enabled while the row commands turn off; undo turns them
    // back on and redo off again.
    perform(Command::Clear);
    // Nothing left to act on, but the rows can come back.
    QVERIFY(editMenu.isEnabled());
    QVERIFY(!cut.isEnabled() && !replace.isEnabled());
    Results::undoStack()->undo();
    QVERIFY(editMenu.isEnabled() && cut.isEnabled() && replace.isEnabled());
    Results::undoStack()->redo();
    QVERIFY(editMenu.isEnabled() && !cut.isEnabled());

    // After clearGrid the edit menu turns off as well.
    Results::clearGrid();
    QVERIFY(!editMenu.isEnabled() && !cut.isEnabled());
}

// QTEST_MAIN builds a full QApplication, which the table view, editor and clipboard need.
QTEST_MAIN(TestResultsUndo)
#include "tst_results_undo.moc"
