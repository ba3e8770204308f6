/*
 * Builds the "Search" group box: three caption and count label pairs in a two-column grid, with
 * the Search, Abort and Clear All buttons stacked below and pushed to the top. The labels and
 * buttons are kept as public members, so the owning window can write the counts and connect the
 * buttons. setSearching switches which buttons can be pressed.
 */
#include "searchpanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The icon comes from the parent's style, so it follows the platform theme; auto-default is off,
// so a button does not become the default merely by taking focus.
QPushButton* makeButton(const QString& caption, QStyle::StandardPixmap icon, const QString& hint, QWidget* parent)
{
    auto* button = new QPushButton(parent->style()->standardIcon(icon), caption, parent);
    button->setToolTip(hint);
    button->setMinimumSize(80, 25);
    button->setAutoDefault(false);
    return button;
}

} // namespace

SearchPanel::SearchPanel(QWidget* parent) : QGroupBox(QStringLiteral("Search"), parent)
{
    setMinimumHeight(200);
    lblSearched = new QLabel(QStringLiteral("Searched:"), this);
    lblSearchedCount = new QLabel(QStringLiteral("0"), this);
    lblMatches = new QLabel(QStringLiteral("Matches:"), this);
    lblMatchesCount = new QLabel(QStringLiteral("0"), this);
    lblSearchTime = new QLabel(QStringLiteral("Time(sec):"), this);
    lblSearchTimeCount = new QLabel(QStringLiteral("0"), this);
    // Room for the counts of a big search, so the group does not jump or clip when they grow.
    const int countWidth = fontMetrics().horizontalAdvance(QStringLiteral("99,999,999"));
    for (QLabel* count : {lblSearchedCount, lblMatchesCount, lblSearchTimeCount}) {
        // Selectable with the mouse, so a count can be copied.
        count->setTextInteractionFlags(Qt::TextSelectableByMouse);
        count->setMinimumWidth(countWidth);
    }

    cmdSearch = makeButton(QStringLiteral("Search"), QStyle::SP_FileDialogContentsView, QString(), this);
    cmdAbortSearch = makeButton(QStringLiteral("Abort"), QStyle::SP_BrowserStop, QStringLiteral("Abort current search"),
                                this);
    cmdClear = makeButton(QStringLiteral("Clear All"), QStyle::SP_DialogResetButton,
                          QStringLiteral("Clear all results and keywords"), this);

    auto* counts = new QGridLayout;
    counts->setHorizontalSpacing(6);
    counts->addWidget(lblSearched, 0, 0);
    counts->addWidget(lblSearchedCount, 0, 1);
    counts->addWidget(lblMatches, 1, 0);
    counts->addWidget(lblMatchesCount, 1, 1);
    counts->addWidget(lblSearchTime, 2, 0);
    counts->addWidget(lblSearchTimeCount, 2, 1);
    // Only the count column stretches, so the captions keep their width and the counts take any
    // extra room.
    counts->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(counts);
    layout->addSpacing(12);
    for (QPushButton* button : {cmdSearch, cmdAbortSearch, cmdClear})
        layout->addWidget(button);
    // The stretch keeps the buttons at the top of a taller group.
    layout->addStretch();
}

// Exactly one side is enabled: true turns Search and Clear All off and Abort on; false does the
// reverse.
void SearchPanel::setSearching(bool searching)
{
    cmdSearch->setEnabled(!searching);
    cmdClear->setEnabled(!searching);
    cmdAbortSearch->setEnabled(searching);
}
