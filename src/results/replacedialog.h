#pragma once

#include "resultsfind.h"

#include <QDialog>

namespace Ui {
class ReplaceDialog;
}

// Edit > Replace: a modeless find-and-replace dialog over the results. It only gathers what to
// find and how; the main window hands each request to ResultsFind. Its texts and its match-case
// box stay as they are from one showing to the next.
class ReplaceDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit ReplaceDialog(QWidget* parent = nullptr);
    ~ReplaceDialog() override;

    // What the dialog holds, for the given button.
    FindRequest request(FindRequest::Button button) const;

    Ui::ReplaceDialog* ui() const { return m_ui; }

Q_SIGNALS:
    void findRequested(const FindRequest& request);
    void replaceRequested(const FindRequest& request);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::ReplaceDialog* m_ui;
};
