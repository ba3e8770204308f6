/*
 * Tests of the synonym editor dialog, driven through its real widgets: each test writes or removes
 * the synonyms file beside the test program, opens the editor on screen, clicks buttons, types
 * keys or opens the cell popup, then checks the grid, the bytes written, how Python's csv module
 * reads them, and the synonym table KeywordManager holds afterwards. init installs the scripted
 * dialogs and clears both the file and the table before every test, and cleanup removes the file
 * again, so no test sees another's state. FileSizeLimit makes a write fail as on a full disk, for
 * the error path of OK.
 */
#include "help.h"
#include "helpwindow.h"
#include "keywordmanager.h"
#include "modaldialogs.h"
#include "pythoncsv.h"
#include "scripteddialogs.h"
#include "tformsynonymeditor.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using Rows = QList<QStringList>;

namespace {

// The one path every helper and test uses, which initTestCase checks lies in the test program's
// own folder.
QString synonymsPath()
{
    return KeywordManager::synonymsFilePath();
}

// Truncates any earlier content; a failed open ends only this helper, marking the test failed
// while the caller goes on.
void writeSynonyms(const QByteArray& content)
{
    QFile file(synonymsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Gives "<missing>" when the file cannot be opened, so a missing file never compares equal to an
// empty one.
QByteArray readSynonyms()
{
    QFile file(synonymsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Both calls are made because a test may leave a folder at the file's path; each removal only
// succeeds for its own kind of entry.
void removeSynonyms()
{
    QFile::remove(synonymsPath());
    QDir(synonymsPath()).removeRecursively();
}

// The grid's cells row by row, as the user sees them.
Rows gridRows(const TFormSynonymEditor& editor)
{
    Rows rows;
    // Row-major walk, but cell() takes the column first and the row second.
    for (int r = 0; r < editor.grid()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < editor.grid()->columnCount(); ++c)
            cells << editor.cell(c, r);
        rows << cells;
    }
    return rows;
}

// The captions as the header draws them: a column without a caption item of its own would show its
// number.
QStringList headers(const QTableWidget& grid)
{
    QStringList texts;
    for (int c = 0; c < grid.columnCount(); ++c)
        texts << grid.model()->headerData(c, Qt::Horizontal).toString();
    return texts;
}

// The editor on screen and active, as the menu command leaves it.
struct ShownEditor
{
    TFormSynonymEditor editor;

    // Waits until the window is active so that key clicks sent to the focus widget reach this
    // editor.
    ShownEditor()
    {
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
    }

    QTableWidget& grid() { return *editor.grid(); }
    // Looks the button up by its object name, such as "cmdOK"; null if no child has that name.
    QPushButton* button(const char* name) { return editor.findChild<QPushButton*>(QLatin1String(name)); }

    // Focus first, so the keys typed next go to the grid rather than a button.
    void selectCell(int row, int column)
    {
        grid().setFocus();
        grid().setCurrentCell(row, column);
    }

    // Right click on the cell, then "Delete Cell" from the popup that opens.
    QStringList deleteCellFromPopup(int row, int column)
    {
        QStringList offered;
        // The handler records every action's text, closes any popup that is not a menu, and either
        // clicks "Delete Cell" at its centre or closes the menu, so the wait below always ends.
        WhenModalOpens popupHandler(
            [&offered](QWidget* popup) {
                auto* menu = qobject_cast<QMenu*>(popup);
                if (!menu) {
                    popup->close();
                    return;
                }
                QAction* deleteCell = nullptr;
                for (QAction* action : menu->actions()) {
                    offered << action->text();
                    if (action->text() == QStringLiteral("Delete Cell"))
                        deleteCell = action;
                }
                if (deleteCell)
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(deleteCell).center());
                else
                    menu->close();
            },
            true);
        // The right button's press makes the cell current; the window system then asks for the
        // context menu, which QTest does not do by itself.
        QWidget* viewport = grid().viewport();
        // The cell's centre in viewport coordinates, where the mouse events and the context menu
        // request are delivered.
        const QPoint at = grid().visualRect(grid().model()->index(row, column)).center();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        // The request carries both the local and the global position, as the window system's
        // would.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &request);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        // Waits until no popup is active; the result is dropped because the caller's check of the
        // offered actions reports a popup that never opened.
        static_cast<void>(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }));
        return offered;
    }

    // Keys typed into whatever has the focus, the way a user types into the grid and its editors.
    void type(const QString& text)
    {
        // One key click per character, always to the current focus widget, so typing follows the
        // focus when a cell editor opens or Enter moves on.
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
};

// What edgeCases does to the grid before pressing OK.
enum class Action
{
    None,
    PopupDeleteCell,
    DeleteKey
};

// A file size limit as a full disk: the next write beyond a few bytes fails.
class FileSizeLimit
{
public:
    // Saves the current limit and ignores SIGXFSZ, so a write beyond the 4-byte soft limit fails
    // with an error instead of ending the process.
    FileSizeLimit()
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = 4;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the saved limit and the earlier signal handler, so only writes made while the
    // object lives are cut short.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

// Lets Action be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Action)

class SynonymEditorTest : public QObject
{
    Q_OBJECT

private:
    // Set afresh in init for every test; cleanup and failedWriteKeepsDialogOpen read the answers
    // and messages through it.
    ScriptedDialogs* m_dialogs = nullptr;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void opensFile_data();
    void opensFile();
    void edgeCases_data();
    void edgeCases();
    void keyboardEditing();
    void rowsAddedAndDeleted();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void failedWriteKeepsDialogOpen_data();
    void failedWriteKeepsDialogOpen();
    void columnsSizedToText();
    void helpOpensItsTopic();
};

void SynonymEditorTest::initTestCase()
{
    // Test mode keeps QStandardPaths from pointing at the user's real locations.
    QStandardPaths::setTestModeEnabled(true);
    // The file lies beside this test program, in a folder of its own.
    QCOMPARE(QFileInfo(synonymsPath()).absolutePath(), QCoreApplication::applicationDirPath());
}

void SynonymEditorTest::init()
{
    m_dialogs = &ScriptedDialogs::install();
    // Every test starts with no file and an empty table, whatever the previous one left.
    removeSynonyms();
    KeywordManager::synonyms().clear();
}

void SynonymEditorTest::cleanup()
{
    // A test that already failed is not also reported for scripted answers it never reached.
    if (!QTest::currentTestFailed())
        QVERIFY(m_dialogs->allAnswersUsed());
    removeSynonyms();
}

void SynonymEditorTest::opensFile_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>": no file
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("headers");
    // The default captions: the key column and five synonym columns.
    const QStringList six{"Key", "1", "2", "3", "4", "5"};
    QTest::newRow("no file: one empty row")
        << QByteArray("<missing>") << Rows{{"", "", "", "", "", ""}} << six;
    // An empty file gives no rows at all, unlike a missing file, which gives one empty row.
    QTest::newRow("empty file: the header alone") << QByteArray() << Rows{} << six;
    QTest::newRow("car,auto") << QByteArray("car,auto\r\n") << Rows{{"car", "auto", "", "", "", ""}} << six;
    // A longer row widens the grid for every row; the added columns get empty captions, not their
    // numbers.
    QTest::newRow("eight fields: eight columns")
        << QByteArray("car,auto\r\na,b,c,d,e,f,g,h\r\n")
        << Rows{{"car", "auto", "", "", "", "", "", ""}, {"a", "b", "c", "d", "e", "f", "g", "h"}}
        << QStringList{"Key", "1", "2", "3", "4", "5", "", ""};
    // Bare "\n" endings are accepted, and an empty line stays as a row of empty cells.
    QTest::newRow("empty lines are rows")
        << QByteArray("car,auto\n\nbus,coach")
        << Rows{{"car", "auto", "", "", "", ""}, {"", "", "", "", "", ""}, {"bus", "coach", "", "", "", ""}}
        << six;
    // The byte 0xE9 is shown as "é": a file that is not UTF-8 is read as Windows-1252.
    QTest::newRow("quoted and Windows-1252")
        << QByteArray("paint,\"red, blue\",caf\xe9")
        << Rows{{"paint", "red, blue", QStringLiteral(u"café"), "", "", ""}} << six;
}

void SynonymEditorTest::opensFile()
{
    QFETCH(QByteArray, content);
    QFETCH(Rows, rows);
    QFETCH(QStringList, headers);
    if (content != "<missing>")
        writeSynonyms(content);
    ShownEditor shown;
    QCOMPARE(shown.editor.windowTitle(), QStringLiteral("Synonym Editor"));
    QCOMPARE(gridRows(shown.editor), rows);
    QCOMPARE(::headers(shown.grid()), headers);
    QVERIFY(!shown.grid().verticalHeader()->isVisible()); // no fixed column
}

void SynonymEditorTest::edgeCases_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("written");

    // Every row is written padded to the grid's column count, each line ending in "\r\n".
    QTest::newRow("car,auto written with all six columns")
        << QByteArray("car,auto") << Action::None << 0 << 0 << QByteArray("car,auto,,,,\r\n");
    QTest::newRow("eight fields: every row eight")
        << QByteArray("car,auto\r\na,b,c,d,e,f,g,h\r\n") << Action::None << 0 << 0
        << QByteArray("car,auto,,,,,,\r\na,b,c,d,e,f,g,h\r\n");
    QTest::newRow("empty rows as empty fields")
        << QByteArray("car,auto\r\n\r\nbus,coach\n") << Action::None << 0 << 0
        << QByteArray("car,auto,,,,\r\n,,,,,\r\nbus,coach,,,,\r\n");
    // Deleting a cell shifts the cells to its right one to the left and empties the last: "motor"
    // goes, "bus" moves to column 2.
    QTest::newRow("Delete Cell in column 2") << QByteArray("car,auto,motor,bus,,") << Action::PopupDeleteCell
                                             << 0 << 2 << QByteArray("car,auto,bus,,,\r\n");
    // In column 0 the same shift makes the first synonym the new key.
    QTest::newRow("Delete Cell in column 0: the first synonym is the key")
        << QByteArray("car,auto,motor,,,") << Action::PopupDeleteCell << 0 << 0
        << QByteArray("auto,motor,,,,\r\n");
    // Nothing lies to the right of the last column, so the cell is simply emptied.
    QTest::newRow("Delete Cell in the last column")
        << QByteArray("k,1,2,3,4,5") << Action::PopupDeleteCell << 0 << 5 << QByteArray("k,1,2,3,4,\r\n");
    // The Delete key shifts like the popup command; the other row is only padded.
    QTest::newRow("Delete key in column 2") << QByteArray("x,y\r\ncar,auto,motor,bus,,") << Action::DeleteKey
                                            << 1 << 2 << QByteArray("x,y,,,,\r\ncar,auto,bus,,,\r\n");
    QTest::newRow("Delete key in column 0 does nothing")
        << QByteArray("car,auto,motor,,,") << Action::DeleteKey << 0 << 0
        << QByteArray("car,auto,motor,,,\r\n");
    QTest::newRow("red, blue quoted") << QByteArray("paint,\"red, blue\"") << Action::None << 0 << 0
                                      << QByteArray("paint,\"red, blue\",,,,\r\n");
    // A quote inside a field is written doubled, inside a quoted field.
    QTest::newRow("inner quotes doubled") << QByteArray("size,\"12\"\" pipe\"") << Action::None << 0 << 0
                                          << QByteArray("size,\"12\"\" pipe\",,,,\r\n");
    // Whatever encoding the file was read in, it is written back as UTF-8.
    QTest::newRow("Windows-1252 file written as UTF-8")
        << QByteArray("caf\xe9,coffee") << Action::None << 0 << 0 << QByteArray("caf\xc3\xa9,coffee,,,,\r\n");
}

void SynonymEditorTest::edgeCases()
{
    QFETCH(QByteArray, content);
    QFETCH(Action, action);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QByteArray, written);
    writeSynonyms(content);
    {
        ShownEditor shown;
        switch (action) {
        case Action::None:
            break;
        case Action::PopupDeleteCell:
            // The popup offers exactly one command.
            QCOMPARE(shown.deleteCellFromPopup(row, column), QStringList{"Delete Cell"});
            // The right click made the clicked cell the current one.
            QCOMPARE(shown.grid().currentRow(), row);
            QCOMPARE(shown.grid().currentColumn(), column);
            break;
        case Action::DeleteKey:
            shown.selectCell(row, column);
            QTest::keyClick(&shown.grid(), Qt::Key_Delete);
            break;
        }
        // OK writes the file, reloads the table and accepts the dialog, which then hides.
        QTest::mouseClick(shown.button("cmdOK"), Qt::LeftButton);
        QCOMPARE(shown.editor.result(), int(QDialog::Accepted));
        QVERIFY(!shown.editor.isVisible());
    }
    QCOMPARE(readSynonyms(), written);

    // Python's csv module reads the same rows, every row with all the columns.
    bool ok = false;
    // A separate CSV reader, so the written file is checked as well as the bytes above.
    const Rows python = ReadCsvWithPython(synonymsPath(), &ok);
    QVERIFY(ok);
    QVERIFY(!python.isEmpty());
    for (const QStringList& pythonRow : python)
        QCOMPARE(pythonRow.size(), python.first().size());

    // Opened again, the editor shows what Python read, and the table was reloaded from it.
    ShownEditor again;
    QCOMPARE(gridRows(again.editor), python);
    SynonymTable expected;
    // The expected table: empty cells dropped, and a row kept only with a key and at least one
    // synonym; "car,auto,,,," gives car → "auto", a row of commas gives nothing.
    for (QStringList cells : python) {
        cells.removeAll(QString());
        if (cells.size() >= 2) {
            const QString key = cells.takeFirst();
            expected[key.toUtf8()] = cells.join(QLatin1Char('|')).toUtf8();
        }
    }
    QCOMPARE(KeywordManager::synonyms(), expected);
}

void SynonymEditorTest::keyboardEditing()
{
    writeSynonyms("car,auto\r\n");
    ShownEditor shown;
    // Add appends a row, makes its key cell current and gives the grid the focus.
    QTest::mouseClick(shown.button("cmdAdd"), Qt::LeftButton);
    QCOMPARE(shown.grid().rowCount(), 2);
    QCOMPARE(shown.grid().currentRow(), 1);
    QCOMPARE(shown.grid().currentColumn(), 0);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&shown.grid()));

    // Typing edits the cell; Enter keeps it and goes to the next cell without pressing OK.
    shown.type(QStringLiteral("samovar"));
    // Enter commits the edit and moves one cell to the right, leaving the dialog open.
    shown.press(Qt::Key_Return);
    QVERIFY(shown.editor.isVisible());
    QCOMPARE(shown.editor.cell(0, 1), QStringLiteral("samovar"));
    QCOMPARE(shown.grid().currentColumn(), 1);
    shown.type(QStringLiteral("urn"));
    shown.press(Qt::Key_Tab);
    QCOMPARE(shown.grid().currentColumn(), 2);
    shown.type(QStringLiteral("tea urn"));
    // Enter on a cell not being edited also moves on, to the next row after the last column.
    shown.press(Qt::Key_Return);
    shown.selectCell(0, 5);
    shown.press(Qt::Key_Return);
    QCOMPARE(shown.grid().currentRow(), 1);
    QCOMPARE(shown.grid().currentColumn(), 0);
    QVERIFY(shown.editor.isVisible());

    QTest::mouseClick(shown.button("cmdOK"), Qt::LeftButton);
    // The new row is written after the existing one, padded to six fields.
    QCOMPARE(readSynonyms(), QByteArray("car,auto,,,,\r\nsamovar,urn,tea urn,,,\r\n"));
    QCOMPARE(KeywordManager::synonyms()["samovar"], QByteArray("urn|tea urn"));
}

void SynonymEditorTest::rowsAddedAndDeleted()
{
    writeSynonyms("a,1\r\nb,2\r\nc,3\r\n");
    ShownEditor shown;
    shown.selectCell(1, 1);
    // Delete removes the current row, so "c" moves up to row 1.
    QTest::mouseClick(shown.button("cmdDelete"), Qt::LeftButton);
    QCOMPARE(shown.grid().rowCount(), 2);
    QCOMPARE(shown.editor.cell(0, 1), QStringLiteral("c"));
    // Delete until no data row is left; one more Delete does nothing.
    for (int i = 0; i < 3; ++i) {
        shown.selectCell(0, 0);
        QTest::mouseClick(shown.button("cmdDelete"), Qt::LeftButton);
    }
    QCOMPARE(shown.grid().rowCount(), 0);
    QTest::mouseClick(shown.button("cmdAdd"), Qt::LeftButton);
    QCOMPARE(shown.grid().rowCount(), 1);
    QTest::mouseClick(shown.button("cmdOK"), Qt::LeftButton);
    // The removed keys no longer have synonyms.
    QCOMPARE(readSynonyms(), QByteArray(",,,,,\r\n"));
    QVERIFY(KeywordManager::synonyms().empty());
}

void SynonymEditorTest::cancelWritesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << QStringLiteral("cancel");
    QTest::newRow("Esc") << QStringLiteral("esc");
    QTest::newRow("close box") << QStringLiteral("close");
}

void SynonymEditorTest::cancelWritesNothing()
{
    QFETCH(QString, how);
    const QByteArray old = "car,auto\n";
    writeSynonyms(old);
    // The table now holds car → "auto", the state the Cancel checks must keep.
    KeywordManager::loadSynonyms();
    ShownEditor shown;
    shown.selectCell(0, 1);
    shown.type(QStringLiteral("bus"));
    shown.press(Qt::Key_Return);
    QTest::mouseClick(shown.button("cmdAdd"), Qt::LeftButton);
    shown.type(QStringLiteral("x"));
    shown.press(Qt::Key_Return);
    shown.type(QStringLiteral("y"));
    shown.press(Qt::Key_Return);
    // After Add the key cell got "x" and Enter moved to column 1, which got "y".
    QCOMPARE(shown.editor.cell(1, 1), QStringLiteral("y"));
    // Something else wrote the file meanwhile: Cancel must not reload the table from it either.
    writeSynonyms("car,motor\n");

    // Three ways to dismiss the dialog, each of which must reject it and write nothing.
    if (how == QStringLiteral("cancel"))
        QTest::mouseClick(shown.button("cmdCancel"), Qt::LeftButton);
    else if (how == QStringLiteral("esc"))
        QTest::keyClick(&shown.grid(), Qt::Key_Escape);
    else
        QVERIFY(shown.editor.close());
    QVERIFY(!shown.editor.isVisible());
    QCOMPARE(shown.editor.result(), int(QDialog::Rejected));
    // The file still holds what the other writer put there, and the table was not reloaded from
    // it.
    QCOMPARE(readSynonyms(), QByteArray("car,motor\n"));
    QCOMPARE(KeywordManager::synonyms()["car"], QByteArray("auto"));
}

void SynonymEditorTest::failedWriteKeepsDialogOpen_data()
{
    QTest::addColumn<bool>("folderInPlace");
    QTest::newRow("disk full while writing") << false;
    QTest::newRow("a folder where the file goes") << true;
}

void SynonymEditorTest::failedWriteKeepsDialogOpen()
{
    QFETCH(bool, folderInPlace);
    const QByteArray old = "car,auto,,,,\r\nbus,coach,,,,\r\n";
    if (!folderInPlace)
        writeSynonyms(old);
    ShownEditor shown;
    // The folder is made after the editor opened, so the editor starts from one empty row.
    if (folderInPlace)
        QVERIFY(QDir().mkdir(synonymsPath()));
    shown.selectCell(0, 0);
    shown.type(QStringLiteral("samovar"));
    shown.press(Qt::Key_Return);
    shown.type(QStringLiteral("urn"));
    {
        // The limit covers only this click; in the folder case the write fails anyway.
        FileSizeLimit full;
        QTest::mouseClick(shown.button("cmdOK"), Qt::LeftButton);
    }
    // Exactly one message, recorded by the scripted dialogs instead of being shown.
    QCOMPARE(m_dialogs->messages.size(), 1);
    const MessageBoxRequest& shownMessage = m_dialogs->messages.first();
    QCOMPARE(shownMessage.text, QStringLiteral("Cannot Create file ") + synonymsPath() +
                                    QStringLiteral("\nThe file may be in use or permission is denied"));
    QCOMPARE(shownMessage.title, QStringLiteral("Synonym Editor"));
    QCOMPARE(shownMessage.icon, MessageIcon::Error);
    // Still open, with every edit; the old file as it was, nothing half written beside it.
    QVERIFY(shown.editor.isVisible());
    QCOMPARE(shown.editor.result(), int(QDialog::Rejected));
    QCOMPARE(shown.editor.cell(0, 0), QStringLiteral("samovar"));
    QCOMPARE(shown.editor.cell(1, 0), QStringLiteral("urn"));
    if (!folderInPlace)
        QCOMPARE(readSynonyms(), old);
    // Exactly one entry by that pattern: the file itself, or the folder at its path, and no
    // temporary or partial copy.
    const QStringList beside =
        QDir(QCoreApplication::applicationDirPath()).entryList({"synonyms*", "*.csv*"});
    QCOMPARE(beside, QStringList{"synonyms.csv"});

    // Once the file can be written, OK saves the same edits.
    if (folderInPlace)
        QVERIFY(QDir(synonymsPath()).removeRecursively());
    // In the folder case no old rows were loaded, so only the edited row is written.
    QTest::mouseClick(shown.button("cmdOK"), Qt::LeftButton);
    QVERIFY(!shown.editor.isVisible());
    QCOMPARE(readSynonyms(), folderInPlace ? QByteArray("samovar,urn,,,,\r\n")
                                           : QByteArray("samovar,urn,,,,\r\nbus,coach,,,,\r\n"));
    QCOMPARE(KeywordManager::synonyms()["samovar"], QByteArray("urn"));
}

void SynonymEditorTest::columnsSizedToText()
{
    const QString longSynonym = QStringLiteral("a rather long synonym that needs room");
    writeSynonyms("k," + longSynonym.toUtf8() + ",x\r\n");
    ShownEditor shown;
    QTableWidget& grid = shown.grid();
    // Short keys: the key column is still 50 wide.
    QCOMPARE(grid.columnWidth(0), 50);
    const int textWidth = QFontMetrics(grid.font()).horizontalAdvance(longSynonym);
    // The column fits its longest text plus a margin of at least 4 and under 30 pixels.
    QVERIFY(grid.columnWidth(1) >= textWidth + 4);
    QVERIFY(grid.columnWidth(1) < textWidth + 30);
    QVERIFY(grid.columnWidth(2) < grid.columnWidth(1));
    // An empty column is as wide as its header text needs.
    const QFontMetrics header(grid.horizontalHeader()->font());
    // An empty column is sized by its caption "5", with the same margin of at least 4.
    QVERIFY(grid.columnWidth(5) >= header.horizontalAdvance(QStringLiteral("5")) + 4);
    QVERIFY(grid.columnWidth(5) < 40);
}

void SynonymEditorTest::helpOpensItsTopic()
{
    ShownEditor shown;
    const auto shownPage = [] {
        return ActiveHelpWindow() ? ActiveHelpWindow()->currentPage().toLocalFile() : QString();
    };
    // F1 in the dialog, then its Help button: the synonym editor's topic both times.
    QTest::keyClick(&shown.grid(), Qt::Key_F1);
    QCOMPARE(shownPage(), HelpTopicPath(HelpContextSynonymEditor));
    QCOMPARE(QFileInfo(shownPage()).fileName(), QStringLiteral("synonymeditor.html"));
    // Moves the help window to another page, so the next check shows that the Help button
    // navigated again.
    ActiveHelpWindow()->showPage(HelpFilePath());
    QTest::mouseClick(shown.button("cmdHelp"), Qt::LeftButton);
    QCOMPARE(shownPage(), HelpTopicPath(HelpContextSynonymEditor));
}

// A full application object, unlike an appless test main, since these tests show widgets and
// popups.
QTEST_MAIN(SynonymEditorTest)
#include "tst_synonymeditor.moc"
