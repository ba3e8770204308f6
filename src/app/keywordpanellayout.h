#pragma once

#include <QRect>
#include <QSize>

#include <array>

// Where the keyword panel's controls go for a panel W pixels wide. Integer arithmetic, divisions
// truncate; positions are relative to the panel (the radio buttons: to their join panel).
struct KeywordPanelLayout
{
    struct Sizes
    {
        int keywordHeight = 24;
        QSize synonymsButton{20, 23};
        int joinPanelHeight = 20;
        QSize radioButton{50, 17};
        QSize matchCase{30, 25};
        int priceFromLabelWidth = 60;
        int priceToLabelWidth = 16;
    };

    std::array<QRect, 3> keywordBoxes;
    std::array<QRect, 3> synonymsButtons;
    std::array<QRect, 2> joinPanels;
    QRect andButton; // within its join panel; both joins use the same places
    QRect orButton;
    std::array<QRect, 3> matchCaseBoxes;
    // The price range's row below the third keyword: "Price from [ ] to [ ]".
    QRect priceFromLabel;
    QRect priceFromBox;
    QRect priceToLabel;
    QRect priceToBox;

    static KeywordPanelLayout compute(int panelWidth, const Sizes& sizes);
};
