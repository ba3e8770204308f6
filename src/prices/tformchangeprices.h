#pragma once

#include "priceengine.h"
#include "recordlist.h"

#include <QDialog>

#include <vector>

class QToolButton;

namespace Ui {
class TFormChangePrices;
}

// Tools > Change Prices: changes the price inside the record of every result row, or of the
// selected rows, through a PriceEngine. Created once at start-up; its controls and the three
// symbols keep their values for the rest of the run and are never stored.
class TFormChangePrices final : public QDialog
{
    Q_OBJECT

public:
    explicit TFormChangePrices(QWidget* parent = nullptr);
    ~TFormChangePrices() override;

    Ui::TFormChangePrices* ui() const { return m_ui; }
    // The symbols a record's price is found by.
    QString decimalSymbol() const { return m_engine.settings().decimalSymbol; }
    QString thousandSeparator() const { return m_engine.settings().thousandSeparator; }
    QString currencySymbol() const { return m_engine.settings().currencySymbol; }
    // The three symbols and the rest of the dialog's price settings, as the engine holds them.
    const PriceEngine::Settings& priceSettings() const { return m_engine.settings(); }

    // Asks first when every chosen price would become zero; the dialog stays open on No.
    void cmdOKClick();
    // Runs over the chosen rows; a price that cannot be computed stops the run at its row. The
    // rows changed are one step the user can undo.
    void ChangePrices();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rows a run changed and their new records, and how many chosen rows had no price.
    struct Run
    {
        std::vector<int> rows;
        RecordList records;
        int changed = 0;
        int withoutPrice = 0;
    };

    void ChangeRowPrice(int row, Run& run);
    void finishRun(Run& run);
    void takeSettingsFromControls();
    // OK only while the settings can change a price; the reason shown when they cannot.
    void checkSettings();
    void radioPercentageClick();
    void radioValueClick();
    void chkFreeTextClick();
    // The Alt shortcuts for the operations; true when the key was one of them.
    bool operationShortcut(int key, Qt::KeyboardModifiers modifiers);
    void setOperationDown(QToolButton* button);
    QString operationSymbol() const;
    QToolButton* operationDown() const;

    Ui::TFormChangePrices* m_ui;
    PriceEngine m_engine;
};
