/*
 * Ties the results grid to printing. A GridPrinter is built from the grid's visible columns and a
 * set of print choices, and laid out for the paper of the single QPrinter. The pages are then
 * either shown in a preview or printed after the printer dialog. Preview in the settings dialog
 * and Print in the preview both come back here, carrying the choices on screen.
 */
#include "resultsprinting.h"

#include "common.h"
#include "dialogservice.h"
#include "printpreviewdialog.h"
#include "printprogress.h"
#include "registryerror.h"
#include "results.h"
#include "resultsmodel.h"
#include "tformprintsettings.h"
#include "ui_tformprintsettings.h"

#include <QHeaderView>
#include <QPrinter>
#include <QTableView>

ResultsPrinting::ResultsPrinting(QWidget* window)
    : QObject(window), m_window(window), m_options(ReadPrintOptions()),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      m_settings(std::make_unique<TFormPrintSettings>(window))
{
    // Preview uses the choices on screen, while m_options changes only on OK.
    m_settings->setPreview([this](const PrintOptions& options) { showPreview(options); });
}

ResultsPrinting::~ResultsPrinting() = default;

void ResultsPrinting::setOptions(const PrintOptions& options)
{
    m_options = options;
    // The choices are kept in memory even when storing them fails.
    try {
        WritePrintOptions(m_options);
    } catch (const RegistryError& error) {
        ShowMessage(error.message(), ApplicationTitle(), MessageIcon::Information);
    }
}

void ResultsPrinting::showSettings()
{
    m_settings->setOptions(m_options);
    m_settings->ui().pageControl->setCurrentIndex(0);
    if (m_settings->exec() == QDialog::Accepted)
        setOptions(m_settings->options());
}

std::unique_ptr<GridPrinter> ResultsPrinting::gridPrinter(const PrintOptions& options) const
{
    QList<PrintColumn> columns;
    const QTableView* grid = Results::grid();
    const QHeaderView* header = grid->horizontalHeader();
    // Mapping visual positions to logical columns keeps the order the user arranged. For example,
    // if visual positions 0, 1, 2 hold logical columns 2, 0, 1, column 2 is printed first.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!header->isSectionHidden(column))
            columns.append({column, double(header->sectionSize(column))});
    }
    auto pages = std::make_unique<GridPrinter>(*Results::model(), options, columns, grid->logicalDpiX());
    if (options.highlightMatches)
        pages->setHighlighter(Results::highlighter());
    return pages;
}

void ResultsPrinting::showPreview(const PrintOptions& options)
{
    std::unique_ptr<GridPrinter> pages = gridPrinter(options);
    QPrinter& printer = *m_printer;
    printer.setPageOrientation(options.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    pages->layOut(printer.pageLayout().fullRect(QPageLayout::Point).size());
    // The preview sits over the settings dialog when Preview was pressed there, and over the main
    // window otherwise.
    QWidget* parent = m_settings->isVisible() ? static_cast<QWidget*>(m_settings.get()) : m_window;
    PrintPreviewDialog preview(
        *pages, [this, options] { return printWith(options) == GridPrinter::Outcome::Printed; }, parent);
    preview.exec();
}

GridPrinter::Outcome ResultsPrinting::print()
{
    return printWith(m_options);
}

GridPrinter::Outcome ResultsPrinting::printWith(const PrintOptions& options)
{
    QPrinter& printer = *m_printer;
    printer.setPageOrientation(options.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The whole paper becomes the paint area, which matches the fullRect the pages are laid out
    // for.
    printer.setFullPage(true);
    std::unique_ptr<GridPrinter> pages = gridPrinter(options);
    pages->layOut(printer.pageLayout().fullRect(QPageLayout::Point).size());
    printer.setPrintRange(QPrinter::AllPages);
    if (!DialogService::instance().choosePrinter(printer, pages->pageCount()))
        return GridPrinter::Outcome::Cancelled;

    std::unique_ptr<PrintProgress> progress;
    GridPrinter::Progress report;
    // The progress dialog is made on the first report of a print longer than FewPages. With
    // FewPages at 3, a three-page print shows nothing and a four-page one shows progress.
    report = [this, &progress](int done, int total) {
        if (total <= PrintProgress::FewPages)
            return true;
        if (!progress)
            progress = std::make_unique<PrintProgress>(m_window, total);
        return (*progress)(done, total);
    };
    const GridPrinter::Outcome outcome = pages->print(printer, report);
    // A cancelled print is silent; only a failure is reported.
    if (outcome == GridPrinter::Outcome::Failed)
        ShowMessage(QStringLiteral("Unable to print the results."), ApplicationTitle(), MessageIcon::Error);
    return outcome;
}
