#pragma once

#include "keywordsnapshot.h"
#include "synonymtable.h"

#include <QFont>
#include <QString>

#include <array>
#include <vector>

class QCheckBox;
class QObject;
class QRadioButton;
class QWidget;
class RegularExpression;
class TKeyword;

// The keyword panel's controls, handed over once by the main window.
struct KeywordControls
{
    std::array<TKeyword*, 3> keywordBoxes{};
    std::array<RegularExpression*, 3> expressionSlots{};
    std::array<QCheckBox*, 3> matchCaseBoxes{};
    std::array<QRadioButton*, 2> orButtons{};
    std::array<QRadioButton*, 2> andButtons{};
    std::array<QWidget*, 3> synonymsButtons{}; // may be null
    std::array<TKeyword*, 2> priceBoxes{};     // "Price from" and "to"; may be null
};

// Two roles: an instance is a snapshot of the keyword settings (capture() reads the bound panel);
// the static side works on the bound panel: history, synonyms, building the expression slots.
class KeywordManager : public KeywordSnapshot
{
public:
    void capture();

    static void bindControls(const KeywordControls& controls);
    static const KeywordControls& controls() { return s_controls; }

    static void loadSynonyms(); // from synonyms.csv; a missing or unreadable file changes nothing
    static QString synonymsFilePath();
    static SynonymTable& synonyms() { return s_synonyms; }

    static QString keyword(int index);
    // The text of the price range's box 0 ("from") or 1 ("to"); empty without the boxes.
    static QString priceBound(int index);
    // The boxes that keep a history: the three keyword boxes and the two price boxes there are.
    static std::vector<TKeyword*> historyBoxes();
    static void addToHistory();
    // Fills the slots; throws TolvaneException(InvalidKeyword) when one does not compile.
    static void buildExpressions();
    static void applySynonyms(TKeyword* box, QByteArray& expression);

    static void setMatchCase(int index, bool checked);
    static void setJoin(int index, bool isAnd);
    static void clearKeywords(); // and the price range
    static void setKeywordFont(const QString& name, int pointSize, int charset);
    static int keywordCharset() { return s_keywordCharset; }
    static void setHistoryMax(int n);
    static int clearHistory();
    static int historyTotal();

    // Keyword box events.
    static void hideSynonyms(QObject* sender);
    static void toggleDropDown(QObject* sender, Qt::KeyboardModifiers modifiers);

private:
    static KeywordControls s_controls;
    static SynonymTable s_synonyms;
    static int s_keywordCharset;
};
