#pragma once

#include "gridprinter.h"
#include "printoptions.h"

#include <QObject>

#include <memory>

class QPrinter;
class TFormPrintSettings;

// File > Print Settings... and File > Print for the results grid. It keeps the print choices
// (read from the settings store when it is made, written there on the settings dialog's OK) and
// one printer, so the printer, paper and pages chosen in the print dialog stay for the next print.
class ResultsPrinting final : public QObject
{
    Q_OBJECT

public:
    explicit ResultsPrinting(QWidget* window);
    ~ResultsPrinting() override;

    const PrintOptions& options() const { return m_options; }
    // Takes choices and stores them; a store that cannot be written is reported in a message box.
    void setOptions(const PrintOptions& options);

    // Shows the settings dialog modally; OK keeps its choices.
    void showSettings();
    TFormPrintSettings* settingsDialog() const { return m_settings.get(); }
    // Shows the preview of the grid's pages with the given choices, modally.
    void showPreview(const PrintOptions& options);

    // Asks for a printer through the dialog service, then prints every result row, showing the
    // progress of a print of more than a few pages. Cancelled when the user cancels either.
    GridPrinter::Outcome print();

    // A page painter for the results grid as it is now, its columns in the order and widths shown.
    std::unique_ptr<GridPrinter> gridPrinter(const PrintOptions& options) const;
    QPrinter& printer() { return *m_printer; }

private:
    GridPrinter::Outcome printWith(const PrintOptions& options);

    QWidget* m_window;
    PrintOptions m_options;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<TFormPrintSettings> m_settings;
};
