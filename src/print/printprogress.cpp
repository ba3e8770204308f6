/*
 * Shows a print's page progress in a window-modal dialog and tells the printer, after each page,
 * whether Cancel was pressed.
 */
#include "printprogress.h"

#include <QCoreApplication>

PrintProgress::PrintProgress(QWidget* parent, int pagesToPrint)
    : m_dialog(QStringLiteral("Printing..."), QStringLiteral("Cancel"), 0, pagesToPrint, parent)
{
    m_dialog.setWindowTitle(QStringLiteral("Print"));
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(0);
    m_dialog.setAutoClose(false);
    // Reaching the maximum neither hides nor resets the dialog, so wasCanceled can still be read
    // after the last page.
    m_dialog.setAutoReset(false);
    m_dialog.setValue(0);
}

bool PrintProgress::operator()(int pagesDone, int pagesToPrint)
{
    m_dialog.setMaximum(pagesToPrint);
    m_dialog.setLabelText(QStringLiteral("Printing page %1 of %2...").arg(pagesDone).arg(pagesToPrint));
    m_dialog.setValue(pagesDone);
    // The Cancel button is heard between pages.
    QCoreApplication::processEvents();
    return !m_dialog.wasCanceled();
}
