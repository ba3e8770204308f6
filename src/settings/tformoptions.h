#pragma once

#include <QDialog>
#include <QFont>

#include <memory>

namespace Ui {
class TFormOptions;
}

// The modal "Options" dialog of Tools > Options...: the catalogs' scan limits and record delimiter,
// the keyword boxes' font and history limit, and what a saved results file holds. It loads the
// stored options once, when it is created, and stores them each time OK is pressed; each showing
// starts from the program's current values, so edits left with Cancel are forgotten.
class TFormOptions final : public QDialog
{
    Q_OBJECT

public:
    explicit TFormOptions(QWidget* parent = nullptr);
    ~TFormOptions() override;

    void LoadOptions();
    void ShowOptions();
    void ApplyOptions();
    // Reports a store that cannot be written in a message box.
    void SaveOptions();

    void cmdOKClick();
    void cmdDefaultsClick();
    void cmdHelpClick();
    void btnChangeFontClick();
    void cmdClearHistoryListClick();
    void ShowHistoryTotal();
    // Rebuilds the sample of a saved results file for the three check boxes.
    void chkOutputEvent();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectControls();
    void setDelimiterEditable(bool editable);

    std::unique_ptr<Ui::TFormOptions> m_ui;
    // The font dialog starts from this font; the character set rides along, as Qt fonts have none.
    QFont m_dialogFont;
    int m_dialogCharset = 0;
};
