/*
 * Builds the Keywords group box's child widgets by hand and places them itself. layoutControls
 * measures the controls' size hints and passes them to KeywordPanelLayout::compute; it runs on
 * every resize and, queued, after a keyword or price box changes font. The AND/OR buttons drive
 * the match-case locks: choosing OR after a keyword copies that keyword's match case to the next
 * box and disables it, and while OR holds, ticking the earlier box carries over. setSearching
 * disables input and shows the progress bar, then restores the locks from the joins. The synonyms
 * buttons start hidden, and each emits synonymsRequested with its own box.
 */
#include "keywordpanel.h"

#include "keywordmanager.h"
#include "keywordpanellayout.h"
#include "tkeyword.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

KeywordPanel::KeywordPanel(QWidget* parent) : QGroupBox(QStringLiteral("Keywords"), parent)
{
    setMinimumSize(300, 200);
    lblMatchCase = new QLabel(QStringLiteral("Match Case  "), this);
    lblMatchCase->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Plain text, so the caption is never read as rich text.
    lblMatchCase->setTextFormat(Qt::PlainText);

    comboKeyword1 = createKeywordBox();
    // createJoinPanel sets rdoAND1 and rdoOR1 through its reference parameters; the tab order and
    // connections below rely on them existing from here on.
    panelANDOR1 = createJoinPanel(rdoAND1, rdoOR1);
    comboKeyword2 = createKeywordBox();
    panelANDOR2 = createJoinPanel(rdoAND2, rdoOR2);
    comboKeyword3 = createKeywordBox();
    cmdSynonyms1 = createSynonymsButton(comboKeyword1);
    cmdSynonyms2 = createSynonymsButton(comboKeyword2);
    cmdSynonyms3 = createSynonymsButton(comboKeyword3);
    // The three boxes carry no captions of their own; lblMatchCase heads their column.
    for (QCheckBox** box : {&chkMatchCase1, &chkMatchCase2, &chkMatchCase3}) {
        *box = new QCheckBox(this);
        (*box)->setToolTip(QStringLiteral("Match case"));
    }
    // Tab goes down the panel: each keyword, its match case, then the join below it.
    setTabOrder(comboKeyword1, chkMatchCase1);
    setTabOrder(chkMatchCase1, rdoAND1);
    setTabOrder(rdoAND1, rdoOR1);
    setTabOrder(rdoOR1, comboKeyword2);
    setTabOrder(comboKeyword2, chkMatchCase2);
    setTabOrder(chkMatchCase2, rdoAND2);
    setTabOrder(rdoAND2, rdoOR2);
    setTabOrder(rdoOR2, comboKeyword3);
    setTabOrder(comboKeyword3, chkMatchCase3);

    comboPriceFrom = createPriceBox(lblPriceFrom, QStringLiteral("Price from"),
                                    QStringLiteral("Only records whose price is at least this much (blank: no lower bound)"));
    comboPriceTo = createPriceBox(lblPriceTo, QStringLiteral("to"),
                                  QStringLiteral("Only records whose price is at most this much (blank: no upper bound)"));
    // The price boxes follow the last match-case box in the Tab order.
    setTabOrder(chkMatchCase3, comboPriceFrom);
    setTabOrder(comboPriceFrom, comboPriceTo);

    prgbarSearching = new QProgressBar(this);
    prgbarSearching->setRange(0, 100);
    prgbarSearching->setTextVisible(false);
    // Hidden until setSearching(true); the range lets progress be given as a percentage.
    prgbarSearching->hide();

    // toggled() fires whenever the state changes, from a click or from code, as the locks need.
    connect(rdoOR1, &QRadioButton::toggled, this, [this](bool on) { if (on) rdoOR1Click(); });
    connect(rdoAND1, &QRadioButton::toggled, this, [this](bool on) { if (on) rdoAND1Click(); });
    connect(rdoOR2, &QRadioButton::toggled, this, [this](bool on) { if (on) rdoOR2Click(); });
    connect(rdoAND2, &QRadioButton::toggled, this, [this](bool on) { if (on) rdoAND2Click(); });
    // Tab enters a join on its checked button; the arrow keys move between the two.
    for (QRadioButton* join : {rdoAND1, rdoOR1, rdoAND2, rdoOR2})
        connect(join, &QRadioButton::toggled, this, &KeywordPanel::updateJoinFocus);
    // Run once now, while no join is checked, so both AND buttons take the Tab from the start.
    updateJoinFocus();
    // Only the first two match-case boxes are watched: the third has no box after it to carry its
    // state to.
    connect(chkMatchCase1, &QCheckBox::toggled, this, [this] { chkMatchCase1Click(); });
    connect(chkMatchCase2, &QCheckBox::toggled, this, [this] { chkMatchCase2Click(); });
}

TKeyword* KeywordPanel::createKeywordBox()
{
    auto* box = new TKeyword(this);
    // The options may give the boxes a new font; the rows must then make room for it.
    box->installEventFilter(this);
    // Typing into a keyword box hides its synonyms; price boxes do not do this.
    connect(box, &QComboBox::editTextChanged, this, [box] { KeywordManager::hideSynonyms(box); });
    connect(box, &TKeyword::keyDown, this,
            [box](int, Qt::KeyboardModifiers modifiers) { KeywordManager::toggleDropDown(box, modifiers); });
    return box;
}

TKeyword* KeywordPanel::createPriceBox(QLabel*& label, const QString& caption, const QString& tip)
{
    // A price box keeps a history like a keyword box: the ranges searched before are one pick away.
    auto* box = new TKeyword(this);
    box->setToolTip(tip);
    box->installEventFilter(this);
    // The same drop-down key handling as a keyword box, but editing a price does not touch
    // synonyms.
    connect(box, &TKeyword::keyDown, this,
            [box](int, Qt::KeyboardModifiers modifiers) { KeywordManager::toggleDropDown(box, modifiers); });
    label = new QLabel(caption, this);
    label->setBuddy(box);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return box;
}

QToolButton* KeywordPanel::createSynonymsButton(TKeyword* box)
{
    auto* button = new QToolButton(this);
    button->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    button->setToolTip(QStringLiteral("Show synonyms"));
    // NoFocus keeps the button out of the Tab chain set in the constructor.
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    // The box is captured, so one lambda shape serves all three buttons.
    connect(button, &QToolButton::clicked, this, [this, box] { Q_EMIT synonymsRequested(box); });
    return button;
}

QWidget* KeywordPanel::createJoinPanel(QRadioButton*& andButton, QRadioButton*& orButton)
{
    // Each join's two buttons live in a panel of their own, so the two joins are separate choices.
    auto* panel = new QWidget(this);
    // Neither button starts checked; one is chosen when the settings are loaded.
    andButton = new QRadioButton(QStringLiteral("AND"), panel);
    orButton = new QRadioButton(QStringLiteral("OR"), panel);
    return panel;
}

void KeywordPanel::rdoOR1Click()
{
    // If box 1 is ticked and OR is chosen, box 2 becomes ticked and locked; that setChecked fires
    // chkMatchCase2's toggled, so with OR2 also checked box 3 follows too.
    chkMatchCase2->setChecked(chkMatchCase1->isChecked());
    chkMatchCase2->setEnabled(false);
}

void KeywordPanel::rdoAND1Click()
{
    // AND only unlocks box 2; its tick stays as the OR lock left it.
    chkMatchCase2->setEnabled(true);
}

void KeywordPanel::rdoOR2Click()
{
    chkMatchCase3->setChecked(chkMatchCase2->isChecked());
    chkMatchCase3->setEnabled(false);
}

void KeywordPanel::rdoAND2Click()
{
    chkMatchCase3->setEnabled(true);
}

void KeywordPanel::chkMatchCase1Click()
{
    // The setChecked fires box 2's own handler, so under OR2 the change runs on to box 3.
    if (rdoOR1->isChecked())
        chkMatchCase2->setChecked(chkMatchCase1->isChecked());
}

void KeywordPanel::chkMatchCase2Click()
{
    if (rdoOR2->isChecked())
        chkMatchCase3->setChecked(chkMatchCase2->isChecked());
}

void KeywordPanel::setSearching(bool searching)
{
    // The explicit initializer_list is needed because the controls are of different types; boxes 2
    // and 3 are left out because their state depends on the joins.
    for (QWidget* control : std::initializer_list<QWidget*>{comboKeyword1, comboKeyword2, comboKeyword3, chkMatchCase1,
                                                            rdoAND1, rdoOR1, rdoAND2, rdoOR2, comboPriceFrom, comboPriceTo})
        control->setEnabled(!searching);
    // If OR1 is checked when a search ends, box 2 stays disabled, as rdoOR1Click left it.
    chkMatchCase2->setEnabled(!searching && rdoAND1->isChecked());
    chkMatchCase3->setEnabled(!searching && rdoAND2->isChecked());
    prgbarSearching->setVisible(searching);
}

void KeywordPanel::resizeEvent(QResizeEvent* event)
{
    // The base class handles the resize first, then the children are placed for the new width.
    QGroupBox::resizeEvent(event);
    layoutControls();
}

bool KeywordPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Queued: the box learns its new size only after this filter has run.
    if (event->type() == QEvent::FontChange && qobject_cast<TKeyword*>(watched))
        QMetaObject::invokeMethod(this, &KeywordPanel::layoutControls, Qt::QueuedConnection);
    // The event is always passed on; the filter only watches.
    return QGroupBox::eventFilter(watched, event);
}

void KeywordPanel::updateJoinFocus()
{
    for (QRadioButton* join : {rdoAND1, rdoOR1, rdoAND2, rdoOR2}) {
        // Pairs each button with the other one of its join.
        const auto* other = join == rdoAND1 ? rdoOR1 : join == rdoOR1 ? rdoAND1 : join == rdoAND2 ? rdoOR2 : rdoAND2;
        // With neither checked (before the settings are loaded) the AND button takes the Tab.
        const bool takesTab = join->isChecked() || (!other->isChecked() && (join == rdoAND1 || join == rdoAND2));
        // ClickFocus keeps the unchecked button out of the Tab chain while leaving it clickable
        // and reachable by the arrow keys.
        join->setFocusPolicy(takesTab ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void KeywordPanel::layoutControls()
{
    KeywordPanelLayout::Sizes sizes;
    // Box 1's height stands for all boxes; the radio, synonyms and match-case sizes never fall
    // below the Sizes defaults.
    sizes.keywordHeight = comboKeyword1->sizeHint().height();
    sizes.radioButton = QSize(50, std::max(17, rdoAND1->sizeHint().height()));
    sizes.joinPanelHeight = sizes.radioButton.height();
    sizes.synonymsButton = QSize(20, std::max(23, sizes.keywordHeight));
    sizes.matchCase = QSize(30, std::max(25, sizes.keywordHeight));
    sizes.priceFromLabelWidth = lblPriceFrom->sizeHint().width();
    sizes.priceToLabelWidth = lblPriceTo->sizeHint().width();
    // The rectangles are relative to the panel, except the radio buttons', which are relative to
    // their join panel; that is why both joins' AND buttons get the same rectangle.
    const auto layout = KeywordPanelLayout::compute(width(), sizes);

    const std::array<QWidget*, 3> boxes{comboKeyword1, comboKeyword2, comboKeyword3};
    const std::array<QWidget*, 3> buttons{cmdSynonyms1, cmdSynonyms2, cmdSynonyms3};
    const std::array<QWidget*, 3> matchCase{chkMatchCase1, chkMatchCase2, chkMatchCase3};
    for (int i = 0; i < 3; ++i) {
        boxes[i]->setGeometry(layout.keywordBoxes[i]);
        buttons[i]->setGeometry(layout.synonymsButtons[i]);
        matchCase[i]->setGeometry(layout.matchCaseBoxes[i]);
    }
    panelANDOR1->setGeometry(layout.joinPanels[0]);
    panelANDOR2->setGeometry(layout.joinPanels[1]);
    rdoAND1->setGeometry(layout.andButton);
    rdoAND2->setGeometry(layout.andButton);
    rdoOR1->setGeometry(layout.orButton);
    rdoOR2->setGeometry(layout.orButton);
    lblPriceFrom->setGeometry(layout.priceFromLabel);
    comboPriceFrom->setGeometry(layout.priceFromBox);
    lblPriceTo->setGeometry(layout.priceToLabel);
    comboPriceTo->setGeometry(layout.priceToBox);

    const QRect inside = contentsRect();
    // Right-aligned across the width, the caption ends 4 pixels from the right edge, above the
    // match-case column.
    lblMatchCase->setGeometry(0, inside.top(), width() - 4, lblMatchCase->sizeHint().height());
    // Below the price row when the panel is tall enough; at its smallest, over it while a search runs
    // (the boxes are locked then).
    prgbarSearching->setGeometry(inside.left() + 4, height() - 24, inside.width() - 8, 20);
}
