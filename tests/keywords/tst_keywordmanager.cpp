/*
 * Tests the static KeywordManager calls against a KeywordPanelFixture, which provides three
 * TKeyword boxes, match-case checks, AND/OR radio buttons, synonym buttons, price boxes and the
 * expression slots. Each test builds its panel first and then drives it through KeywordManager.
 * init installs ScriptedDialogs so message boxes are recorded, not shown, and deletes the
 * regular-expression log. The tests cover refusing invalid keywords (exception, log file, one
 * dialog) and showing and hiding synonyms. They also cover the per-box history list, textual
 * snapshots of the panel, the Ctrl+Shift drop-down toggle, and setters given indexes out of range.
 */
#include "keywordmanager.h"
#include "keywordpanelfixture.h"
#include "regularexpression.h"
#include "scripteddialogs.h"
#include "tkeyword.h"
#include "tolvaneexception.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using Panel = KeywordPanelFixture;

// The edit text is not an item, so history checks compare this list and currentText() separately.
QStringList items(const QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// A missing or unopenable log reads as an empty array, which is also what a test that wrote no log
// should see.
QByteArray readLog()
{
    QFile log(TolvaneException::logFilePath());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

} // namespace

class KeywordManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void invalidKeyword_data();
    void invalidKeyword();
    void secondInvalidSearchReplacesLog();
    void unwritableLogStillRefuses();
    void synonymsShownAndHidden();
    void keywordDifferingInCaseGetsNoSynonyms();
    void history_data();
    void history();
    void clearHistoryCounts();
    void describeCapturedPanel();
    void toggleDropDownNeedsCtrlAndShift();
    void ctrlShiftKeyOpensAndClosesTheList_data();
    void ctrlShiftKeyOpensAndClosesTheList();
    void settersIgnoreIndexOutOfRange();

private:
    // Set anew by init before every test function, so each test sees only its own dialogs.
    ScriptedDialogs* m_dialogs = nullptr;
};

// QtTest runs init before each test function. Removing the log means readLog only ever returns
// what the current test wrote.
void KeywordManagerTest::init()
{
    m_dialogs = &ScriptedDialogs::install();
    QFile::remove(TolvaneException::logFilePath());
}

// The log column is the exact file content, the report followed by CRLF. boxNumber is the same
// 0-based number the report shows and the message repeats. In the second row box 1 is valid and
// box 2 is joined by AND, so its slot holds only "car" and its broken synonym.
void KeywordManagerTest::invalidKeyword_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("boxNumber");

    QTest::newRow("box 1 ends in a backslash") << QStringList{QStringLiteral("abc\\"), QString()}
                                               << QByteArray("Keyword    #0\nExpression= abc\\\nKeyword   = abc\\\r\n")
                                               << QStringLiteral("0");
    QTest::newRow("synonym of box 2 has an open bracket")
        << QStringList{QStringLiteral("pump"), QStringLiteral("car")}
        << QByteArray("Keyword    #1\nExpression= car|auto|(motor\nKeyword   = car\r\n") << QStringLiteral("1");
}

void KeywordManagerTest::invalidKeyword()
{
    QFETCH(QStringList, typed);
    QFETCH(QByteArray, log);
    QFETCH(QString, boxNumber);

    Panel panel;
    // Set before typing so buildExpressions finds it; only the second row types "car".
    KeywordManager::synonyms()["car"] = "auto|(motor";
    panel.type(typed[0], typed[1]);
    try {
        KeywordManager::buildExpressions();
        // Reached only if buildExpressions returned without throwing.
        QFAIL("an invalid expression must be refused");
    } catch (const TolvaneException& e) {
        QCOMPARE(e.kind, ErrorKind::InvalidKeyword);
        QCOMPARE(e.caption, QStringLiteral("Invalid Keyword"));
        // The exception detail carries no line end; the file gets CRLF appended.
        QCOMPARE(e.detail.toUtf8() + "\r\n", log);
        QCOMPARE(e.message,
                 QStringLiteral("Keyword #") + boxNumber +
                     QStringLiteral(" contains invalid characters\nTry removing characters that are not numbers or "
                                    "letters (non alpha-numeric)\nA description of this error has been saved to the "
                                    "file 'Tolvane_RegEx.log'\n"));
    }
    // The log is written even though the call ended in an exception.
    QCOMPARE(readLog(), log);
    // Exactly one dialog, informational with a single OK button, accompanies the exception.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].title, QStringLiteral("Invalid Keyword"));
    QCOMPARE(m_dialogs->messages[0].icon, MessageIcon::Information);
    QCOMPARE(m_dialogs->messages[0].buttons, MessageButtons::Ok);
}

// The second failure overwrites the log instead of appending, so only the box 2 report (#1)
// remains.
void KeywordManagerTest::secondInvalidSearchReplacesLog()
{
    Panel panel;
    panel.type(QStringLiteral("first\\"));
    QVERIFY_THROWS_EXCEPTION(TolvaneException, KeywordManager::buildExpressions());
    panel.type(QStringLiteral("x"), QStringLiteral("2nd\\"));
    QVERIFY_THROWS_EXCEPTION(TolvaneException, KeywordManager::buildExpressions());
    QCOMPARE(readLog(), QByteArray("Keyword    #1\nExpression= 2nd\\\nKeyword   = 2nd\\\r\n"));
}

void KeywordManagerTest::unwritableLogStillRefuses()
{
    // A folder where the log file should be: the log cannot be written.
    const QString logPath = TolvaneException::logFilePath();
    // A directory at the log's path makes opening the file for writing fail.
    QVERIFY(QDir().mkpath(logPath));
    Panel panel;
    panel.type(QStringLiteral("bad\\"));
    try {
        KeywordManager::buildExpressions();
        QFAIL("an invalid expression must be refused");
    } catch (const TolvaneException& e) {
        QCOMPARE(e.kind, ErrorKind::InvalidKeyword);
        // The refusal stays an InvalidKeyword error; only the message changes to say the log was
        // not saved.
        QVERIFY(e.message.contains(QStringLiteral("could not be saved")));
    }
    // QFile::remove in init cannot delete a directory, so it is removed here for the tests that
    // follow.
    QDir().rmdir(logPath);
}

// The window is shown because isVisible() is false for any widget whose window is hidden. After a
// build the box keeps the synonyms in '|' form. getSynonyms swaps the separator, and the tooltip
// puts one synonym per line.
void KeywordManagerTest::synonymsShownAndHidden()
{
    Panel panel;
    KeywordManager::synonyms()["car"] = "auto|motor";
    panel.window.show();
    panel.type(QStringLiteral("car"));
    KeywordManager::buildExpressions();
    TKeyword* box = panel.boxes[0];
    QCOMPARE(panel.expressions[0].GetExpression(), QByteArray("car|auto|motor"));
    QCOMPARE(box->synonyms, QStringLiteral("auto|motor"));
    QCOMPARE(box->getSynonyms(QLatin1Char(',')), QStringLiteral("auto,motor"));
    QCOMPARE(box->toolTip(), QStringLiteral("auto\nmotor"));
    QVERIFY(box->showHint());
    QVERIFY(panel.synonymButtons[0]->isVisible());

    KeywordManager::hideSynonyms(box);
    QVERIFY(!box->showHint());
    QVERIFY(box->toolTip().isEmpty());
    QVERIFY(!panel.synonymButtons[0]->isVisible());
    QCOMPARE(box->synonyms, QStringLiteral("auto|motor")); // remembered, only hidden

    // A box that is not showing synonyms is left alone, and so is any other sender.
    KeywordManager::hideSynonyms(box);
    // The match-case check is not a keyword box, so hideSynonyms must ignore it.
    KeywordManager::hideSynonyms(panel.matchCase[0]);
    QVERIFY(!box->showHint());
}

// The synonym lookup is case-sensitive: "CAR" does not find "car", so no synonym, hint or text is
// added.
void KeywordManagerTest::keywordDifferingInCaseGetsNoSynonyms()
{
    Panel panel;
    KeywordManager::synonyms()["car"] = "auto";
    panel.type(QStringLiteral("CAR"));
    KeywordManager::buildExpressions();
    QCOMPARE(panel.expressions[0].GetExpression(), QByteArray("CAR"));
    QVERIFY(panel.boxes[0]->synonyms.isEmpty());
    QVERIFY(!panel.boxes[0]->showHint());
}

// The rows show the rule. When the list already holds limit entries, the entry at index limit-1 is
// dropped first; then any case-insensitive duplicate of the typed text is removed, and the text is
// put first. Example: limit 3 with x,y,z drops z, removes y for "Y", and gives Y,x. An empty box
// only gets the trim, and blanks count as text.
void KeywordManagerTest::history_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("case-insensitive replacement at the limit")
        << 3 << QStringList{"x", "y", "z"} << "Y" << QStringList{"Y", "x"};
    QTest::newRow("new keyword goes first") << 8 << QStringList{"a", "b"} << "c" << QStringList{"c", "a", "b"};
    QTest::newRow("repeat moves to the top") << 8 << QStringList{"a", "b", "c"} << "c" << QStringList{"c", "a", "b"};
    QTest::newRow("empty box only trims at the limit") << 2 << QStringList{"a", "b"} << "" << QStringList{"a"};
    QTest::newRow("empty box below the limit") << 8 << QStringList{"a", "b"} << "" << QStringList{"a", "b"};
    QTest::newRow("longer list loses one entry") << 2 << QStringList{"a", "b", "c", "d"} << "e"
                                                 << QStringList{"e", "a", "c", "d"};
    QTest::newRow("blanks are a keyword") << 8 << QStringList{} << "  " << QStringList{"  "};
}

// addToHistory acts on box 0's edit text and must leave that text in place.
void KeywordManagerTest::history()
{
    QFETCH(int, limit);
    QFETCH(QStringList, before);
    QFETCH(QString, typed);
    QFETCH(QStringList, after);

    Panel panel;
    KeywordManager::setHistoryMax(limit);
    TKeyword* box = panel.boxes[0];
    box->addItems(before);
    box->setEditText(typed);
    KeywordManager::addToHistory();
    QCOMPARE(items(box), after);
    QCOMPARE(box->currentText(), typed);
}

// The total counts list items across all boxes (2 + 5 = 7), not edit text. clearHistory returns
// that count and leaves what is being typed.
void KeywordManagerTest::clearHistoryCounts()
{
    Panel panel;
    panel.boxes[0]->addItems({"a", "b"});
    panel.boxes[2]->addItems({"1", "2", "3", "4", "5"});
    panel.boxes[2]->setEditText(QStringLiteral("typing"));
    QCOMPARE(KeywordManager::historyTotal(), 7);
    QCOMPARE(KeywordManager::clearHistory(), 7);
    QCOMPARE(KeywordManager::historyTotal(), 0);
    QCOMPARE(panel.boxes[2]->currentText(), QStringLiteral("typing"));
}

// capture() copies the panel at that moment, so the snapshot changes only when capture is called
// again. Each box reads as its quoted text and a "[c] " or "[] " match-case mark, joined by " AND
// " or " OR ". Empty boxes are left out.
void KeywordManagerTest::describeCapturedPanel()
{
    Panel panel;
    panel.type(QStringLiteral("car"), QStringLiteral("red"));
    KeywordManager::setMatchCase(0, true);
    KeywordManager snapshot;
    snapshot.capture();
    QCOMPARE(snapshot.describe(), QStringLiteral("'car' [c]  AND 'red' [] "));

    // Join index 0 sits between boxes 1 and 2; false selects OR, as the radio buttons checked
    // below confirm.
    KeywordManager::setJoin(0, false);
    KeywordManager::setMatchCase(0, false);
    panel.boxes[2]->setEditText(QStringLiteral("blue"));
    snapshot.capture();
    QVERIFY(panel.orButtons[0]->isChecked() && !panel.andButtons[0]->isChecked());
    QCOMPARE(snapshot.describe(), QStringLiteral("'car' []  OR 'red' []  AND 'blue' [] "));

    // With only box 1 filled, the description holds a single term.
    panel.type(QStringLiteral("x"));
    snapshot.capture();
    QCOMPARE(snapshot.describe(), QStringLiteral("'x' [] "));

    // The price range is a block of its own, there only when a bound is set.
    QCOMPARE(snapshot.describePriceRange(), QString());
    // The bound is trimmed and appears only in describePriceRange, never in describe().
    panel.priceBoxes[0]->setEditText(QStringLiteral(" 10 "));
    snapshot.capture();
    QCOMPARE(snapshot.describe(), QStringLiteral("'x' [] "));
    QCOMPARE(snapshot.describePriceRange(), QStringLiteral("{Price: from 10}"));
    panel.priceBoxes[1]->setEditText(QStringLiteral("50"));
    snapshot.capture();
    QCOMPARE(snapshot.describePriceRange(), QStringLiteral("{Price: 10 to 50}"));
    panel.priceBoxes[0]->setEditText(QString());
    snapshot.capture();
    QCOMPARE(snapshot.describePriceRange(), QStringLiteral("{Price: up to 50}"));

    // clearKeywords empties the price bounds as well as the keyword boxes.
    KeywordManager::clearKeywords();
    QVERIFY(KeywordManager::keyword(0).isEmpty());
    QVERIFY(KeywordManager::priceBound(1).isEmpty());
}

// Ctrl or Shift alone leaves the list closed; both together open it, and the same call again
// closes it. Closing is checked with QTRY_VERIFY, which keeps processing events until the list is
// hidden.
void KeywordManagerTest::toggleDropDownNeedsCtrlAndShift()
{
    Panel panel;
    panel.window.show();
    TKeyword* box = panel.boxes[0];
    box->addItems({"a", "b"});
    KeywordManager::toggleDropDown(box, Qt::ControlModifier);
    QVERIFY(!box->view()->isVisible());
    KeywordManager::toggleDropDown(box, Qt::ShiftModifier);
    QVERIFY(!box->view()->isVisible());
    KeywordManager::toggleDropDown(box, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(box->view()->isVisible());
    KeywordManager::toggleDropDown(box, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(!box->view()->isVisible());
}

// A letter, an arrow and space all toggle the list when pressed with Ctrl and Shift.
void KeywordManagerTest::ctrlShiftKeyOpensAndClosesTheList_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("letter") << int(Qt::Key_K);
    QTest::newRow("down arrow") << int(Qt::Key_Down);
    QTest::newRow("space") << int(Qt::Key_Space);
}

void KeywordManagerTest::ctrlShiftKeyOpensAndClosesTheList()
{
    QFETCH(int, key);
    Panel panel;
    panel.window.show();
    // Key clicks reach the focus widget only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&panel.window));
    TKeyword* box = panel.boxes[0];
    // As the keyword panel wires its boxes.
    connect(box, &TKeyword::keyDown, box,
            [box](int, Qt::KeyboardModifiers modifiers) { KeywordManager::toggleDropDown(box, modifiers); });
    box->addItems({"kettle", "toaster"});
    box->setEditText(QStringLiteral("kett"));
    box->setFocus();
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // The modifiers are pressed first, as a keyboard does; on their own they toggle nothing.
    QTest::keyClick(box, Qt::Key(key), ctrlShift);
    QTRY_VERIFY(box->view()->isVisible());
    // The keys go where the application sends them: to the open list, which has the keyboard.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key), ctrlShift);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentText(), QStringLiteral("kett")); // the keys only toggled the list
    // Reopened so the next check starts with the list showing.
    QTest::keyClick(box, Qt::Key(key), ctrlShift);
    QTRY_VERIFY(box->view()->isVisible());
    // Ctrl alone in the list leaves it open.
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key(key), Qt::ControlModifier);
    QVERIFY(box->view()->isVisible());
    // Closes the popup so it does not outlive the panel at the end of the test.
    box->hidePopup();
}

// With three boxes, match-case indexes run 0 to 2 and join indexes 0 to 1. The setters must ignore
// 3 and 2, and keyword() must give empty text for 3 and -1. Every AND button stays checked, as it
// is on a new panel.
void KeywordManagerTest::settersIgnoreIndexOutOfRange()
{
    Panel panel;
    KeywordManager::setMatchCase(3, true);
    KeywordManager::setJoin(2, false);
    QVERIFY(KeywordManager::keyword(3).isEmpty());
    QVERIFY(KeywordManager::keyword(-1).isEmpty());
    for (auto* box : panel.matchCase)
        QVERIFY(!box->isChecked());
    for (auto* button : panel.andButtons)
        QVERIFY(button->isChecked());
}

QTEST_MAIN(KeywordManagerTest)
#include "tst_keywordmanager.moc"
