/*
 * Keeps the keyword panel's controls, the synonym table and the keyword charset in static members
 * that every call shares, so bindControls must run before anything reads the controls. An instance
 * copies the panel's texts and checks into a snapshot. The static side keeps each box's drop-down
 * history and appends synonyms while ExpressionBuilder fills the expression slots. It also handles
 * the boxes' hint and drop-down events, and a failing build becomes a TolvaneException.
 */
#include "keywordmanager.h"

#include "common.h"
#include "expressionbuilder.h"
#include "synonymsfile.h"
#include "tkeyword.h"
#include "tolvaneexception.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QRadioButton>

KeywordControls KeywordManager::s_controls;
SynonymTable KeywordManager::s_synonyms;
int KeywordManager::s_keywordCharset = 0;

// Only the AND buttons are read; they are the exclusive partners of the OR buttons that
// buildExpressions reads, so both give the same joins.
void KeywordManager::capture()
{
    for (int i = 0; i < 3; ++i) {
        keywords[i] = s_controls.keywordBoxes[i]->currentText();
        matchCase[i] = s_controls.matchCaseBoxes[i]->isChecked();
    }
    for (int j = 0; j < 2; ++j)
        andJoin[j] = s_controls.andButtons[j]->isChecked();
    priceFrom = priceBound(0);
    priceTo = priceBound(1);
}

// A box gets a synonyms button only where one was given, so a null entry leaves that box's button
// as it was.
void KeywordManager::bindControls(const KeywordControls& controls)
{
    s_controls = controls;
    for (int i = 0; i < 3; ++i) {
        if (controls.synonymsButtons[i])
            controls.keywordBoxes[i]->synonymsButton = controls.synonymsButtons[i];
    }
}

QString KeywordManager::synonymsFilePath()
{
    return QDir(ProgramDataFolder()).filePath(QStringLiteral("synonyms.csv"));
}

void KeywordManager::loadSynonyms()
{
    LoadSynonymsFile(synonymsFilePath(), s_synonyms);
}

QString KeywordManager::keyword(int index)
{
    if (index < 0 || index > 2)
        return {};
    return s_controls.keywordBoxes[index]->currentText();
}

QString KeywordManager::priceBound(int index)
{
    if (index < 0 || index > 1 || !s_controls.priceBoxes[index])
        return {};
    return s_controls.priceBoxes[index]->currentText();
}

std::vector<TKeyword*> KeywordManager::historyBoxes()
{
    // Order: the three keyword boxes, then whichever price boxes are set.
    std::vector<TKeyword*> boxes(s_controls.keywordBoxes.begin(), s_controls.keywordBoxes.end());
    for (TKeyword* box : s_controls.priceBoxes) {
        if (box)
            boxes.push_back(box);
    }
    return boxes;
}

// The typed text moves to the top of its box's list, once. With the list full (limit 10, 10
// items), item 9 is dropped first. Any entry equal to the text ignoring case goes, and the text is
// inserted at 0. An empty text changes no list, and the edit text is set back afterwards.
void KeywordManager::addToHistory()
{
    for (TKeyword* box : historyBoxes()) {
        const QString typed = box->currentText();
        const int limit = box->maxVisibleItems();
        if (box->count() >= limit)
            box->removeItem(limit - 1);
        if (!typed.isEmpty()) {
            // Qt::MatchFixedString without MatchCaseSensitive: equal ignoring letter case.
            const int old = box->findText(typed, Qt::MatchFixedString);
            if (old >= 0)
                box->removeItem(old);
            box->insertItem(0, typed);
        }
        box->setEditText(typed);
    }
}

// Leaves the box untouched when the table has no entry for its text. Otherwise the "|" before the
// synonyms is what ExpressionBuilder splits them off by, and the hint shows them joined by
// newlines.
void KeywordManager::applySynonyms(TKeyword* box, QByteArray& expression)
{
    const auto found = FindSynonyms(s_synonyms, box->currentText().toUtf8());
    if (!found)
        return;
    box->synonyms = QString::fromUtf8(*found);
    expression += '|' + *found;
    box->setHint(box->getSynonyms(QLatin1Char('\n')));
    box->setShowHint(true);
    if (box->synonymsButton)
        box->synonymsButton->setVisible(true);
}

void KeywordManager::buildExpressions()
{
    std::array<QString, 3> texts;
    std::array<bool, 3> matchCaseChecked{};
    std::array<bool, 2> orJoin{};
    for (int i = 0; i < 3; ++i) {
        texts[i] = s_controls.keywordBoxes[i]->currentText();
        matchCaseChecked[i] = s_controls.matchCaseBoxes[i]->isChecked();
    }
    for (int j = 0; j < 2; ++j)
        orJoin[j] = s_controls.orButtons[j]->isChecked();

    // The expander maps the builder's box index to its box, so applySynonyms can show the synonyms
    // there.
    const auto outcome = ExpressionBuilder::build(
        texts, matchCaseChecked, orJoin, s_controls.expressionSlots,
        [](int box, QByteArray& expression) { applySynonyms(s_controls.keywordBoxes[box], expression); });
    if (!outcome.ok)
        throw TolvaneException(ErrorKind::InvalidKeyword, outcome.report);
}

void KeywordManager::setMatchCase(int index, bool checked)
{
    if (index < 0 || index > 2)
        return;
    // setChecked emits toggled() on a change of state, which runs the panel's handler as a click would.
    s_controls.matchCaseBoxes[index]->setChecked(checked);
}

void KeywordManager::setJoin(int index, bool isAnd)
{
    if (index < 0 || index > 1)
        return;
    // The two buttons of a join are exclusive: checking one unchecks its partner.
    QRadioButton* button = isAnd ? s_controls.andButtons[index] : s_controls.orButtons[index];
    button->setChecked(true);
}

void KeywordManager::clearKeywords()
{
    // The price range goes too: Clear All leaves nothing that would narrow the next search.
    for (TKeyword* box : historyBoxes())
        box->setEditText(QString());
}

void KeywordManager::setKeywordFont(const QString& name, int pointSize, int charset)
{
    s_keywordCharset = charset;
    for (TKeyword* box : historyBoxes()) {
        // Starting from the box's own font keeps its other settings; the charset is only stored
        // for keywordCharset().
        QFont font = box->font();
        font.setFamily(name);
        font.setPointSize(pointSize);
        box->setFont(font);
    }
}

void KeywordManager::setHistoryMax(int n)
{
    for (TKeyword* box : historyBoxes())
        box->setMaxVisibleItems(n);
}

int KeywordManager::historyTotal()
{
    int total = 0;
    for (const TKeyword* box : historyBoxes())
        total += box->count();
    return total;
}

int KeywordManager::clearHistory()
{
    // The count is taken before clearing, so the caller learns how many entries were dropped.
    const int total = historyTotal();
    for (TKeyword* box : historyBoxes()) {
        // Emptying the list must not take the text being typed with it.
        const QString typed = box->currentText();
        box->clear();
        box->setEditText(typed);
    }
    return total;
}

void KeywordManager::hideSynonyms(QObject* sender)
{
    auto* box = qobject_cast<TKeyword*>(sender);
    // Only a keyword box that shows its hint is changed; other senders and hidden hints are
    // ignored.
    if (!box || !box->showHint())
        return;
    box->setHint(QString());
    box->setShowHint(false);
    if (box->synonymsButton)
        box->synonymsButton->hide();
}

void KeywordManager::toggleDropDown(QObject* sender, Qt::KeyboardModifiers modifiers)
{
    auto* box = qobject_cast<QComboBox*>(sender);
    // The popup toggles only while both Ctrl and Shift are held.
    if (!box || !(modifiers & Qt::ControlModifier) || !(modifiers & Qt::ShiftModifier))
        return;
    if (box->view()->isVisible())
        box->hidePopup();
    else
        box->showPopup();
}
