#include "keywordpanellayout.h"

#include <algorithm>

KeywordPanelLayout KeywordPanelLayout::compute(int panelWidth, const Sizes& sizes)
{
    KeywordPanelLayout layout;
    const int boxWidth = int(panelWidth / 1.25);
    const int joinWidth = panelWidth - 20;
    auto keywordAt = [&](int top) { return QRect(20, top, boxWidth, sizes.keywordHeight); };
    auto joinBelow = [&](const QRect& box) { return QRect(0, box.bottom() + 1 + 5, joinWidth, sizes.joinPanelHeight); };

    // Each row sits 5 pixels below the one above: box 1, join 1, box 2, join 2, box 3.
    layout.keywordBoxes[0] = keywordAt(35);
    layout.joinPanels[0] = joinBelow(layout.keywordBoxes[0]);
    layout.keywordBoxes[1] = keywordAt(layout.joinPanels[0].bottom() + 1 + 5);
    layout.joinPanels[1] = joinBelow(layout.keywordBoxes[1]);
    layout.keywordBoxes[2] = keywordAt(layout.joinPanels[1].bottom() + 1 + 5);

    // AND ends at the middle of its join panel, OR follows 2 pixels after it.
    const int andLeft = joinWidth / 2 - sizes.radioButton.width();
    layout.andButton = QRect(QPoint(andLeft, 0), sizes.radioButton);
    layout.orButton = QRect(QPoint(andLeft + sizes.radioButton.width() + 2, 0), sizes.radioButton);

    const int matchCaseLeft = panelWidth - sizes.matchCase.width() - 10;
    for (int i = 0; i < 3; ++i) {
        const int top = layout.keywordBoxes[i].top();
        layout.synonymsButtons[i] = QRect(QPoint(2, top), sizes.synonymsButton);
        layout.matchCaseBoxes[i] = QRect(QPoint(matchCaseLeft, top), sizes.matchCase);
    }

    // The price row lines up with the keyword boxes; each price box takes up to 120 pixels.
    const int priceTop = layout.keywordBoxes[2].bottom() + 1 + 6;
    const int gap = 4;
    const int priceWidth =
        std::clamp((boxWidth - sizes.priceFromLabelWidth - sizes.priceToLabelWidth - 4 * gap) / 2, 40, 120);
    int left = 20;
    layout.priceFromLabel = QRect(left, priceTop, sizes.priceFromLabelWidth, sizes.keywordHeight);
    left += sizes.priceFromLabelWidth + gap;
    layout.priceFromBox = QRect(left, priceTop, priceWidth, sizes.keywordHeight);
    left += priceWidth + gap;
    layout.priceToLabel = QRect(left, priceTop, sizes.priceToLabelWidth, sizes.keywordHeight);
    left += sizes.priceToLabelWidth + gap;
    layout.priceToBox = QRect(left, priceTop, priceWidth, sizes.keywordHeight);
    return layout;
}
