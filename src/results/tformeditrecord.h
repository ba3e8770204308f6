#pragma once

#include <QDialog>

#include <memory>

class MatchTextHighlighter;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TFormEditRecord;
}

// The modal "Edit Record" dialog: the record of the grid's current row in the grid's font, long
// text wrapped, the matches of the last search highlighted as in the grid. OK writes the text back
// into that row's Record cell, as one line; Cancel and Esc leave the grid as it was. Created once;
// each showing reloads row, text and font.
class TFormEditRecord final : public QDialog
{
    Q_OBJECT

public:
    explicit TFormEditRecord(QWidget* parent = nullptr);
    ~TFormEditRecord() override;

    QPlainTextEdit* txtRecord() const;
    QPushButton* cmdOK() const;
    QPushButton* cmdCancel() const;
    // The grid row being edited, taken when the dialog is shown.
    int recordRow() const { return m_recordRow; }

    void FormShow();
    void cmdOKClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TFormEditRecord> m_ui;
    MatchTextHighlighter* m_highlights;
    int m_recordRow = 0;
};
