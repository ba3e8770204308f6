#pragma once

#include <QGroupBox>

#include <array>

class QCheckBox;
class QLabel;
class QProgressBar;
class QRadioButton;
class QToolButton;
class TKeyword;

// The "Keywords" group of the main window: three keyword boxes with their synonyms buttons and
// match-case boxes, the AND/OR choice between neighbours, and the search progress bar. Keywords
// joined by OR share the match case of the keyword before the join: the later boxes follow it and
// are locked.
class KeywordPanel final : public QGroupBox
{
    Q_OBJECT

public:
    explicit KeywordPanel(QWidget* parent = nullptr);

    QLabel* lblMatchCase;
    TKeyword* comboKeyword1;
    TKeyword* comboKeyword2;
    TKeyword* comboKeyword3;
    QToolButton* cmdSynonyms1;
    QToolButton* cmdSynonyms2;
    QToolButton* cmdSynonyms3;
    QCheckBox* chkMatchCase1;
    QCheckBox* chkMatchCase2;
    QCheckBox* chkMatchCase3;
    QWidget* panelANDOR1;
    QWidget* panelANDOR2;
    QRadioButton* rdoAND1;
    QRadioButton* rdoOR1;
    QRadioButton* rdoAND2;
    QRadioButton* rdoOR2;
    QLabel* lblPriceFrom;
    TKeyword* comboPriceFrom;
    QLabel* lblPriceTo;
    TKeyword* comboPriceTo;
    QProgressBar* prgbarSearching;

    std::array<TKeyword*, 3> keywordBoxes() const { return {comboKeyword1, comboKeyword2, comboKeyword3}; }
    std::array<TKeyword*, 2> priceBoxes() const { return {comboPriceFrom, comboPriceTo}; }

    // Disabled while a search runs; afterwards the match-case locks follow the joins again.
    void setSearching(bool searching);
    // Lays the controls out for the panel's width (also run on every resize).
    void layoutControls();

Q_SIGNALS:
    void synonymsRequested(TKeyword* box);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateJoinFocus();
    void rdoOR1Click();
    void rdoAND1Click();
    void rdoOR2Click();
    void rdoAND2Click();
    void chkMatchCase1Click();
    void chkMatchCase2Click();

    TKeyword* createKeywordBox();
    TKeyword* createPriceBox(QLabel*& label, const QString& caption, const QString& tip);
    QToolButton* createSynonymsButton(TKeyword* box);
    QWidget* createJoinPanel(QRadioButton*& andButton, QRadioButton*& orButton);
};
