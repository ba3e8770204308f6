/*
 * Builds the modeless find-and-replace dialog. Each button packs the two texts, the match-case box
 * and its own identity into a FindRequest: Find Next emits it as findRequested, and Replace and
 * Replace All emit it as replaceRequested.
 */
#include "replacedialog.h"

#include "ui_replacedialog.h"

ReplaceDialog::ReplaceDialog(QWidget* parent) : QDialog(parent), m_ui(new Ui::ReplaceDialog)
{
    m_ui->setupUi(this);
    setModal(false);
    connect(m_ui->cmdFindNext, &QPushButton::clicked, this,
            [this] { Q_EMIT findRequested(request(FindRequest::Button::FindNext)); });
    connect(m_ui->cmdReplace, &QPushButton::clicked, this,
            [this] { Q_EMIT replaceRequested(request(FindRequest::Button::Replace)); });
    connect(m_ui->cmdReplaceAll, &QPushButton::clicked, this,
            [this] { Q_EMIT replaceRequested(request(FindRequest::Button::ReplaceAll)); });
    // Close only hides the dialog, so the object and its field contents survive until the next
    // showing.
    connect(m_ui->cmdClose, &QPushButton::clicked, this, &QDialog::hide);
}

ReplaceDialog::~ReplaceDialog()
{
    // m_ui is a plain pointer created in the constructor, so the dialog deletes it itself.
    delete m_ui;
}

FindRequest ReplaceDialog::request(FindRequest::Button button) const
{
    return {m_ui->txtFind->text(), m_ui->txtReplace->text(), m_ui->chkMatchCase->isChecked(), button};
}

void ReplaceDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing puts the cursor in the find box with its text selected, so typing overwrites
    // the last search text.
    m_ui->txtFind->setFocus();
    m_ui->txtFind->selectAll();
}
