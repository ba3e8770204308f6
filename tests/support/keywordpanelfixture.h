#pragma once

#include "keywordmanager.h"
#include "regularexpression.h"
#include "tkeyword.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

// The keyword panel as the main window lays it out, bound to KeywordManager: three boxes with their
// synonyms buttons and match-case boxes, each join's two radio buttons in a panel of their own (so
// the pairs are exclusive), AND checked. Header-only: used by tests that link the keyword widgets.
struct KeywordPanelFixture
{
    QWidget window;
    std::array<TKeyword*, 3> boxes{};
    std::array<QCheckBox*, 3> matchCase{};
    std::array<QPushButton*, 3> synonymButtons{};
    std::array<QRadioButton*, 2> andButtons{};
    std::array<QRadioButton*, 2> orButtons{};
    std::array<TKeyword*, 2> priceBoxes{}; // "Price from" and "to"
    std::array<RegularExpression, 3> expressions;

    KeywordPanelFixture()
    {
        KeywordControls controls;
        for (int i = 0; i < 3; ++i) {
            boxes[i] = new TKeyword(&window);
            matchCase[i] = new QCheckBox(&window);
            synonymButtons[i] = new QPushButton(&window);
            synonymButtons[i]->hide();
            controls.keywordBoxes[i] = boxes[i];
            controls.matchCaseBoxes[i] = matchCase[i];
            controls.synonymsButtons[i] = synonymButtons[i];
            controls.expressionSlots[i] = &expressions[i];
        }
        for (int j = 0; j < 2; ++j) {
            auto* join = new QWidget(&window);
            andButtons[j] = new QRadioButton(join);
            orButtons[j] = new QRadioButton(join);
            andButtons[j]->setChecked(true);
            controls.andButtons[j] = andButtons[j];
            controls.orButtons[j] = orButtons[j];
        }
        for (int j = 0; j < 2; ++j) {
            priceBoxes[j] = new TKeyword(&window);
            controls.priceBoxes[j] = priceBoxes[j];
        }
        KeywordManager::bindControls(controls);
        KeywordManager::synonyms().clear();
    }

    void type(const QString& a, const QString& b = {}, const QString& c = {})
    {
        boxes[0]->setEditText(a);
        boxes[1]->setEditText(b);
        boxes[2]->setEditText(c);
    }
};
