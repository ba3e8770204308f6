#include "tformeditrecord.h"

#include "ui_tformeditrecord.h"

#include "matchtexthighlighter.h"
#include "recordlist.h"
#include "results.h"

#include <QKeyEvent>
#include <QTableView>

TFormEditRecord::TFormEditRecord(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFormEditRecord>())
{
    m_ui->setupUi(this);
    m_highlights = new MatchTextHighlighter(m_ui->txtRecord->document());
    setFixedSize(size());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Enter in the text presses OK instead of breaking the line: a record is one line.
    m_ui->txtRecord->installEventFilter(this);
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &TFormEditRecord::cmdOKClick);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormEditRecord::~TFormEditRecord() = default;

QPlainTextEdit* TFormEditRecord::txtRecord() const
{
    return m_ui->txtRecord;
}

QPushButton* TFormEditRecord::cmdOK() const
{
    return m_ui->cmdOK;
}

QPushButton* TFormEditRecord::cmdCancel() const
{
    return m_ui->cmdCancel;
}

void TFormEditRecord::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFormEditRecord::FormShow()
{
    if (const QTableView* grid = Results::grid())
        m_ui->txtRecord->setFont(grid->font());
    m_recordRow = Results::currentRow();
    m_highlights->setHighlighter(Results::highlighter());
    m_ui->txtRecord->setPlainText(Results::cell(2, m_recordRow));
    m_ui->txtRecord->moveCursor(QTextCursor::End);
    m_ui->txtRecord->setFocus();
}

void TFormEditRecord::cmdOKClick()
{
    // Only a pasted line break can be in the text; it would split the record when saved, so it
    // becomes a space like the wrapping the box shows.
    QString text = m_ui->txtRecord->toPlainText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.remove(QLatin1Char('\r'));
    // An unchanged text leaves the record's bytes as they are, and no step to undo.
    if (m_recordRow > 0 && text != Results::cell(2, m_recordRow)) {
        RecordList edited;
        edited.add(text.toUtf8());
        Results::changeRecords(QStringLiteral("Edit Record"), {m_recordRow}, std::move(edited));
    }
    accept();
}

bool TFormEditRecord::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->txtRecord && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_ui->cmdOK->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
