/*
 * Drives the results grid's find and replace through a non-modal ReplaceDialog, the way a user
 * would. Each case fills the grid with records, selects a row and queues scripted answers for the
 * message boxes. It then types into the dialog and clicks a button, and checks the record column,
 * the selection and the messages shown. The dialog's signals go straight to ResultsFind's slots,
 * so the same path as the main window is exercised. init builds a fresh grid and model tester for
 * each case and installs ScriptedDialogs, which both records message requests and supplies the
 * queued answers. Two further cases call ResultsFind::replaceIn and lowerCased directly on
 * strings.
 */
#include "replacedialog.h"
#include "results.h"
#include "resultsfind.h"
#include "scripteddialogs.h"
#include "ui_replacedialog.h"

#include "recordlist.h"
#include "resultsmodel.h"

#include <QAbstractItemModelTester>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

using Button = FindRequest::Button;

// Catalog name written into column 1 of every row; the catalog-column cases below search for it
// and expect no match.
const QString Catalog = QStringLiteral("shop.txt");

// Ten records, "kettle" in the rows listed (1-based result rows).
QStringList tenRecords(std::initializer_list<int> kettleRows)
{
    // Unlisted rows read "item N", which holds no "kettle" in any case, so only the listed rows
    // can match; kettleRows must lie in 1..10.
    QStringList records;
    for (int row = 1; row <= 10; ++row)
        records << QStringLiteral("item %1").arg(row);
    // Each listed row gets "Kettle" and "kettle", two occurrences that differ only in case, so
    // match case on finds one of them and match case off finds both.
    for (int row : kettleRows)
        records[row - 1] = QStringLiteral("Kettle %1 steel kettle").arg(row);
    return records;
}

// Record rows start at 1 here, so the loop reads rows 1 to rowCount() - 1; with ten records that
// is ten cells, compared as a whole list.
QStringList recordColumn()
{
    QStringList records;
    for (int row = 1; row < Results::rowCount(); ++row)
        records << Results::cell(2, row);
    return records;
}

QString describe(const MessageBoxRequest& message)
{
    // Indexed by the icon's integer value, so these names must stay in the same order as
    // MessageIcon's values.
    static const char* const icons[] = {"information", "question", "warning", "error", "no icon"};
    // Title, text, icon and buttons are joined with '|' so that one message compares as one
    // string; any button set other than YesNo is written as OK.
    return message.title + u'|' + message.text + u'|' + QLatin1String(icons[int(message.icon)]) + u'|' +
           (message.buttons == MessageButtons::YesNo ? QStringLiteral("Yes/No") : QStringLiteral("OK"));
}

// Expected when a Find Next pass that needs no resume question reaches the end of the grid.
const QString FinishedPlain =
    QStringLiteral("Text not found|Tolvane has finished searching the results grid|information|OK");
// Expected when the pass began lower in the grid and reached the end: Yes restarts from the top,
// No leaves the selection where it was.
const QString FinishedQuestion = QStringLiteral(
    "Text not found|Tolvane has finished searching the results grid (beginning at the row selected). \n"
    "Resume search from start of grid?|question|Yes/No");
// Expected from Replace and Replace All when nothing matches.
const QString NotFound = QStringLiteral("Text not found|The text specified was not found|no icon|OK");

} // namespace

// Lets Button and the answer list be columns in the QTest data tables.
Q_DECLARE_METATYPE(FindRequest::Button)
Q_DECLARE_METATYPE(QList<MessageAnswer>)

class TestResultsFind : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void throughTheDialog_data();
    void throughTheDialog();
    void dialogKeepsItsState();
    void replaceIn_data();
    void replaceIn();
    void lowerCasingKeepsPositions();

private:
    std::unique_ptr<QTableView> m_grid;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // Points at the instance returned by ScriptedDialogs::install(); this class does not delete
    // it.
    ScriptedDialogs* m_dialogs = nullptr;
};

void TestResultsFind::init()
{
    m_grid = std::make_unique<QTableView>();
    Results::bindControls(m_grid.get(), nullptr, nullptr, nullptr, nullptr);
    // The tester watches Results::model() for the whole case and fails on inconsistent model
    // signals or data.
    m_tester = std::make_unique<QAbstractItemModelTester>(Results::model());
    m_dialogs = &ScriptedDialogs::install();
}

void TestResultsFind::cleanup()
{
    // The tester goes first so it stops watching the model before the grid is torn down.
    m_tester.reset();
    m_grid.reset();
}

// Each row: the grid's records, the row selected before (0: none), the button pressed (presses
// times) with the dialog's texts and match-case box, the answers to the questions; then the
// records, the selected row and the messages shown.
void TestResultsFind::throughTheDialog_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<int>("selected");
    QTest::addColumn<Button>("button");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<QString>("replaceText");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QList<MessageAnswer>>("answers");
    QTest::addColumn<QStringList>("expectedRecords");
    QTest::addColumn<int>("expectedSelected");
    QTest::addColumn<QStringList>("expectedMessages");

    const QList<MessageAnswer> none;
    const QList<MessageAnswer> yesYes{MessageAnswer::Yes, MessageAnswer::Yes};
    const QStringList onlyRow2 = tenRecords({2});
    // Both "lamp" and "LAMP" become "light" exactly as typed, while the surrounding "Desk" and
    // "shade" keep their case.
    QTest::newRow("match case off replaces each occurrence, rest keeps its case")
        << QStringList{"Desk lamp, LAMP shade"} << 1 << Button::Replace << 1 << "LAMP"
        << "light" << false << none << QStringList{"Desk light, light shade"} << 1 << QStringList{};
    QTest::newRow("match case on: Lamp is not lamp, Find Next")
        << QStringList{"lamp"} << 1 << Button::FindNext << 1 << "Lamp"
        << "" << true << none << QStringList{"lamp"} << 1 << QStringList{FinishedPlain};
    QTest::newRow("match case on: Lamp is not lamp, Replace")
        << QStringList{"lamp"} << 1 << Button::Replace << 1 << "Lamp"
        << "x" << true << none << QStringList{"lamp"} << 1 << QStringList{NotFound};
    QTest::newRow("match case off: Lamp finds lamp")
        << QStringList{"x", "lamp"} << 0 << Button::FindNext << 1 << "Lamp"
        << "" << false << none << QStringList{"x", "lamp"} << 2 << QStringList{};
    // Trace: the pass runs from row 6 to row 10, finds nothing and asks; Yes finds row 2. The
    // second press starts below row 2, reaches the end, asks again, and Yes finds row 2 once more.
    QTest::newRow("from row 5, text in row 2: asks, Yes; again from row 2: asks, Yes")
        << onlyRow2 << 5 << Button::FindNext << 2 << "kettle"
        << "" << true << yesYes << onlyRow2 << 2 << QStringList{FinishedQuestion, FinishedQuestion};
    QTest::newRow("from row 5, answered No: the selection stays")
        << onlyRow2 << 5 << Button::FindNext << 1 << "kettle"
        << "" << true << QList<MessageAnswer>{MessageAnswer::No} << onlyRow2 << 5
        << QStringList{FinishedQuestion};
    // Yes restarts from the top, the second pass also finds nothing, and the plain message closes
    // the search with row 5 still selected.
    QTest::newRow("second pass finds nothing: the plain message ends it")
        << tenRecords({}) << 5 << Button::FindNext << 1 << "kettle"
        << "" << true << QList<MessageAnswer>{MessageAnswer::Yes} << tenRecords({}) << 5
        << QStringList{FinishedQuestion, FinishedPlain};
    QTest::newRow("from row 1, text absent: plain message, no question")
        << tenRecords({}) << 1 << Button::FindNext << 1 << "kettle"
        << "" << true << none << tenRecords({}) << 1 << QStringList{FinishedPlain};
    // A selection on row 1 counts as starting at the top: the pass covers rows 2 to 10, misses row
    // 1, and ends with the plain message instead of offering to resume.
    QTest::newRow("from row 1, text only in row 1: plain message")
        << tenRecords({1}) << 1 << Button::FindNext << 1 << "kettle"
        << "" << true << none << tenRecords({1}) << 1 << QStringList{FinishedPlain};
    QTest::newRow("from row 2, text only in row 1: the first pass began at row 3, so it asks")
        << tenRecords({1}) << 2 << Button::FindNext << 1 << "kettle"
        << "" << true << QList<MessageAnswer>{MessageAnswer::Yes} << tenRecords({1}) << 1
        << QStringList{FinishedQuestion};
    // The first press lands on row 6 and the second on row 9; no message is shown because each
    // press finds a match.
    QTest::newRow("Find Next walks down")
        << tenRecords({2, 6, 9}) << 2 << Button::FindNext << 2 << "kettle"
        << "" << true << none << tenRecords({2, 6, 9}) << 9 << QStringList{};
    QStringList row6Replaced = tenRecords({2, 6, 9});
    row6Replaced[5] = QStringLiteral("Kettle 6 steel pot");
    // Replace takes the next match after the selection, row 6; with match case on only the
    // lowercase "kettle" changes and "Kettle" stays.
    QTest::newRow("Replace from row 4, matches in 2, 6, 9: only row 6")
        << tenRecords({2, 6, 9}) << 4 << Button::Replace << 1 << "kettle"
        << "pot" << true << none << row6Replaced << 6 << QStringList{};
    QStringList allReplaced = tenRecords({2, 6, 9});
    for (int row : {1, 5, 8})
        allReplaced[row].replace(QStringLiteral("kettle"), QStringLiteral("pot"));
    // Replace All ignores the selection, changes rows 2, 6 and 9, and leaves the last changed row
    // selected.
    QTest::newRow("Replace All, matches in 2, 6, 9: all three, row 9 selected")
        << tenRecords({2, 6, 9}) << 4 << Button::ReplaceAll << 1 << "kettle"
        << "pot" << true << none << allReplaced << 9 << QStringList{};
    QStringList allAnyCase = tenRecords({2, 6, 9});
    for (int row : {1, 5, 8})
        allAnyCase[row] = QStringLiteral("pot %1 steel pot").arg(row + 1);
    // With match case off both words in each row become "pot"; row + 1 turns the 0-based list
    // index back into the number in the text.
    QTest::newRow("Replace All, match case off")
        << tenRecords({2, 6, 9}) << 0 << Button::ReplaceAll << 1 << "KETTLE"
        << "pot" << false << none << allAnyCase << 9 << QStringList{};
    QTest::newRow("Replace, text nowhere")
        << tenRecords({}) << 3 << Button::Replace << 1 << "kettle"
        << "pot" << true << none << tenRecords({}) << 3 << QStringList{NotFound};
    QTest::newRow("Replace All, text nowhere")
        << tenRecords({}) << 3 << Button::ReplaceAll << 1 << "kettle"
        << "pot" << true << none << tenRecords({}) << 3 << QStringList{NotFound};
    QTest::newRow("the catalog column is never matched, Find Next")
        << tenRecords({}) << 0 << Button::FindNext << 1 << Catalog << "" << true << none << tenRecords({})
        << 0 << QStringList{FinishedPlain};
    QTest::newRow("the catalog column is never matched, Replace All")
        << tenRecords({}) << 0 << Button::ReplaceAll << 1 << "shop"
        << "x" << false << none << tenRecords({}) << 0 << QStringList{NotFound};
    // "2" appears only in the number column of row 2, so Find Next reaches the end with the plain
    // message.
    QTest::newRow("the number column is never matched")
        << QStringList{"a", "b"} << 0 << Button::FindNext << 1 << "2"
        << "" << true << none << QStringList{"a", "b"} << 0 << QStringList{FinishedPlain};
    // Replaced text is not searched again, so "ab" inside "cab" does not repeat the replacement;
    // row 2, the last row changed, ends selected.
    QTest::newRow("ab by cab ends") << QStringList{"ab ab", "xaby"} << 0 << Button::ReplaceAll << 1 << "ab"
                                    << "cab" << true << none << QStringList{"cab cab", "xcaby"} << 2
                                    << QStringList{};
    QTest::newRow("empty find text is never found")
        << QStringList{"ab"} << 1 << Button::ReplaceAll << 1 << ""
        << "x" << true << none << QStringList{"ab"} << 1 << QStringList{NotFound};
    // Unlike Find Next, Replace checks the selected row itself first, so row 4's "steel" is
    // replaced without moving the selection.
    QTest::newRow("Replace from the selected row itself") << tenRecords({4}) << 4 << Button::Replace << 1
                                                          << "steel"
                                                          << "iron" << true << none <<
        [] {
            QStringList r = tenRecords({4});
            r[3] = QStringLiteral("Kettle 4 iron kettle");
            return r;
        }() << 4 << QStringList{};
}

void TestResultsFind::throughTheDialog()
{
    QFETCH(QStringList, records);
    QFETCH(int, selected);
    QFETCH(Button, button);
    QFETCH(int, presses);
    QFETCH(QString, findText);
    QFETCH(QString, replaceText);
    QFETCH(bool, matchCase);
    QFETCH(QList<MessageAnswer>, answers);
    QFETCH(QStringList, expectedRecords);
    QFETCH(int, expectedSelected);
    QFETCH(QStringList, expectedMessages);

    RecordList list;
    for (const QString& record : records)
        list.add(record.toUtf8());
    // Catalog goes into column 1 and the record text into column 2, both from row 1; renumber
    // fills column 0, which the final loop checks is untouched.
    Results::fillColumn(list, 1, 1, Catalog);
    Results::fillColumn(list, 2, 1, QString());
    Results::renumber();
    // A value of 0 leaves the grid with no selection.
    if (selected > 0)
        Results::selectRow(selected);
    // Answers are queued before any click; allAnswersUsed checks later that each one was consumed
    // by a question.
    for (MessageAnswer answer : answers)
        m_dialogs->answerMessage(answer);

    // Wired as the main window wires it.
    ReplaceDialog dialog;
    // The dialog is the context object, so both connections end when it is destroyed at the end of
    // the case.
    connect(&dialog, &ReplaceDialog::findRequested, &dialog, &ResultsFind::findNext);
    connect(&dialog, &ReplaceDialog::replaceRequested, &dialog, &ResultsFind::replace);
    dialog.show();
    QVERIFY(!dialog.isModal());
    // The dialog opens with match case checked; each case then sets the box to its own value.
    QVERIFY(dialog.ui()->chkMatchCase->isChecked());
    dialog.ui()->txtFind->setText(findText);
    dialog.ui()->txtReplace->setText(replaceText);
    dialog.ui()->chkMatchCase->setChecked(matchCase);
    QPushButton* pressed = button == Button::FindNext  ? dialog.ui()->cmdFindNext
                           : button == Button::Replace ? dialog.ui()->cmdReplace
                                                       : dialog.ui()->cmdReplaceAll;
    // Repeated presses of the same button each continue from the selection left by the press
    // before.
    for (int i = 0; i < presses; ++i)
        QTest::mouseClick(pressed, Qt::LeftButton);

    QCOMPARE(recordColumn(), expectedRecords);
    const std::optional<Results::Selection> selection = Results::selection();
    // No selection is reported as 0, matching the convention of the data table.
    QCOMPARE(selection ? selection->top : 0, expectedSelected);
    // Only a single row may be selected, never a range.
    if (selection)
        QCOMPARE(selection->bottom, selection->top);
    QStringList shown;
    for (const MessageBoxRequest& message : m_dialogs->messages)
        shown << describe(message);
    QCOMPARE(shown, expectedMessages);
    QVERIFY(m_dialogs->allAnswersUsed());
    // The number and catalog columns must survive every find and replace unchanged.
    for (int row = 1; row < Results::rowCount(); ++row) {
        QCOMPARE(Results::cell(0, row), QString::number(row));
        QCOMPARE(Results::cell(1, row), Catalog);
    }
}

void TestResultsFind::dialogKeepsItsState()
{
    ReplaceDialog dialog;
    dialog.show();
    dialog.ui()->txtFind->setText(QStringLiteral("kettle"));
    dialog.ui()->txtReplace->setText(QStringLiteral("pot"));
    dialog.ui()->chkMatchCase->setChecked(false);
    // Close hides the dialog rather than destroying it, so showing it again must bring back the
    // texts and the check box as they were left.
    QTest::mouseClick(dialog.ui()->cmdClose, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    dialog.show();
    QCOMPARE(dialog.ui()->txtFind->text(), QStringLiteral("kettle"));
    QCOMPARE(dialog.ui()->txtReplace->text(), QStringLiteral("pot"));
    QVERIFY(!dialog.ui()->chkMatchCase->isChecked());
    // request() builds its FindRequest from the current widgets plus the button it is given.
    const FindRequest request = dialog.request(Button::ReplaceAll);
    QCOMPARE(request.findText, QStringLiteral("kettle"));
    QCOMPARE(request.replaceText, QStringLiteral("pot"));
    QVERIFY(!request.matchCase);
    QCOMPARE(request.button, Button::ReplaceAll);
    QCOMPARE(dialog.ui()->cmdClose->text(), QStringLiteral("Close"));
}

void TestResultsFind::replaceIn_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    // The inserted "cab" is not searched again, so the result stops at "cabcab" rather than
    // growing.
    QTest::newRow("replacement holds the needle") << "abab"
                                                  << "ab"
                                                  << "cab" << true << true << "cabcab";
    QTest::newRow("replacement is the needle") << "ab"
                                               << "ab"
                                               << "ab" << true << true << "ab";
    // Matches are taken left to right without overlap: "aa" at index 0 is replaced, leaving the
    // final "a".
    QTest::newRow("overlapping occurrences") << "aaa"
                                             << "aa"
                                             << "b" << true << true << "ba";
    QTest::newRow("deletion") << "a-b-c"
                              << "-"
                              << "" << true << true << "abc";
    // Match case off matches any case yet inserts the replacement exactly as given.
    QTest::newRow("any case, rest keeps its case") << "KeTTle kettle"
                                                   << "KETTLE"
                                                   << "Pot" << false << true << "Pot Pot";
    // U+0130's lower case is two characters in full Unicode; the match positions must still fit
    // the original text, so "kettle" is replaced in place.
    QTest::newRow("any case with a character whose lower case is longer")
        << QStringLiteral("\u0130stanbul kettle") << "KETTLE"
        << "pot" << false << true << QStringLiteral("\u0130stanbul pot");
    // É and é compare equal with match case off.
    QTest::newRow("accented letters")
        << QStringLiteral("CAFÉ café") << QStringLiteral("Café") << "tea" << false << true << "tea tea";
    QTest::newRow("not there") << "kettle"
                               << "pot"
                               << "x" << true << false << "kettle";
    QTest::newRow("empty needle") << "kettle"
                                  << ""
                                  << "x" << false << false << "kettle";
}

void TestResultsFind::replaceIn()
{
    QFETCH(QString, cell);
    QFETCH(QString, needle);
    QFETCH(QString, replacement);
    QFETCH(bool, matchCase);
    QFETCH(bool, found);
    QFETCH(QString, expected);

    // replaceIn edits cell in place and returns whether it made any replacement.
    QCOMPARE(ResultsFind::replaceIn(cell, needle, replacement, matchCase), found);
    QCOMPARE(cell, expected);
}

void TestResultsFind::lowerCasingKeepsPositions()
{
    // Mixes ASCII letters, U+0130 and two characters outside the Basic Multilingual Plane, each
    // stored as a surrogate pair; the expected string shows which of them change.
    const QString text = QStringLiteral("A\u0130B\U0001D400\U00010400c");
    const QString lower = ResultsFind::lowerCased(text);
    // Equal length in UTF-16 units means an index found in the lowered copy points at the same
    // character in the original.
    QCOMPARE(lower.size(), text.size());
    // Qt leaves the capital I with dot as it is, since its lower case takes two characters.
    QCOMPARE(lower, QStringLiteral("a\u0130b\U0001D400\U00010428c"));
}

QTEST_MAIN(TestResultsFind)
#include "tst_resultsfind.moc"
