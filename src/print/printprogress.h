#pragma once

#include <QProgressDialog>

// The progress of a print of many pages, with a Cancel button: handed to GridPrinter::print as its
// progress, it answers false once the user has cancelled.
class PrintProgress final
{
public:
    // A print of more pages than this shows its progress.
    static constexpr int FewPages = 3;

    PrintProgress(QWidget* parent, int pagesToPrint);
    Q_DISABLE_COPY_MOVE(PrintProgress)

    bool operator()(int pagesDone, int pagesToPrint);
    QProgressDialog& dialog() { return m_dialog; }

private:
    QProgressDialog m_dialog;
};
