#include "help.h"
#include "helpwindow.h"
#include "pricecases.h"
#include "recordlist.h"
#include "results.h"
#include "scripteddialogs.h"
#include "tformchangeprices.h"
#include "ui_tformchangeprices.h"
#include "widgetcommon.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include <memory>

Q_DECLARE_METATYPE(PriceCase)

namespace {

void fillGrid(const QStringList& records)
{
    RecordList list;
    for (const QString& record : records)
        list.add(record.toUtf8());
    Results::clearGrid();
    Results::fillColumn(list, 1, 1, QStringLiteral("prices.txt"));
    Results::fillColumn(list, 2, 1, QString());
    Results::renumber();
}

QStringList recordColumn()
{
    QStringList records;
    for (int row = 1; row < Results::rowCount(); ++row)
        records << Results::cell(2, row);
    return records;
}

QStringList pricedRows(int count)
{
    QStringList records;
    for (int row = 1; row <= count; ++row)
        records << QStringLiteral("Item %1 $%1.00").arg(row);
    return records;
}

} // namespace

class TestChangePrices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void priceCases_data();
    void priceCases();
    void germanLocaleWithMatchingSymbols();
    void configuredDecimalSymbolNotTheLocales();
    void emptyAmountLeavesEveryRowUnchanged();
    void failingRowStopsTheRun();
    void selectedRowsOnly();
    void allRowsSkipThoseWithoutPrice();
    void altShortcuts_data();
    void altShortcuts();
    void initialState();
    void interlocks();
    void stateKeptBetweenShowings();
    void cancelChangesNothing();
    void helpButtonOpensThePriceChangeTopic();

private:
    // The dialog as Tools > Change Prices shows it, with its controls set for one price change.
    void setUp(TFormChangePrices& dialog, char operation, const QString& amount, bool round = false,
               const QString& freeText = QString());
    void pressOK(TFormChangePrices& dialog);

    std::unique_ptr<QTableView> m_grid;
    std::unique_ptr<QStatusBar> m_statusBar;
    ScriptedDialogs* m_dialogs = nullptr;
};

void TestChangePrices::init()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    m_grid = std::make_unique<QTableView>();
    Results::bindControls(m_grid.get(), nullptr, nullptr, nullptr, nullptr);
    m_statusBar = std::make_unique<QStatusBar>();
    SetStatusBar(m_statusBar.get());
    m_dialogs = &ScriptedDialogs::install();
}

void TestChangePrices::cleanup()
{
    SetStatusBar(nullptr);
    m_statusBar.reset();
    m_grid.reset();
}

void TestChangePrices::setUp(TFormChangePrices& dialog, char operation, const QString& amount, bool round,
                             const QString& freeText)
{
    Ui::TFormChangePrices* ui = dialog.ui();
    dialog.show();
    // Radio buttons, check boxes and the operation buttons are clicked as the keyboard does: a mouse
    // click lands only on their caption.
    if (operation == '%') {
        ui->radioPercentage->click();
    } else {
        ui->radioValue->click();
        QToolButton* button = operation == '+'   ? ui->optOperationAddition
                              : operation == '-' ? ui->optOperationSubtraction
                              : operation == 'x' ? ui->optOperationMultiplication
                                                 : ui->optOperationDivision;
        button->click();
    }
    ui->txtAmount->setText(amount);
    ui->chkRound->setChecked(round);
    if (ui->chkFreeText->isChecked() != !freeText.isEmpty())
        ui->chkFreeText->click();
    ui->txtFreeText->setText(freeText);
}

void TestChangePrices::pressOK(TFormChangePrices& dialog)
{
    QTest::mouseClick(dialog.ui()->cmdOK, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void TestChangePrices::priceCases_data()
{
    QTest::addColumn<PriceCase>("priceCase");
    for (const PriceCase& priceCase : PriceCases())
        QTest::newRow(priceCase.name) << priceCase;
}

// The price changes every driver agrees on, through the real dialog: a row with no price, then
// the record, then a row with a price the run reaches only when the record's change succeeds.
void TestChangePrices::priceCases()
{
    QFETCH(PriceCase, priceCase);

    const QString after = QStringLiteral("Cup $1.00");
    fillGrid({QStringLiteral("no price here"), priceCase.record, after});
    TFormChangePrices dialog;
    setUp(dialog, priceCase.operation, priceCase.amount, priceCase.round, priceCase.freeText);
    pressOK(dialog);

    QCOMPARE(Results::cell(2, 1), QStringLiteral("no price here"));
    QCOMPARE(Results::cell(2, 2), priceCase.expected);
    if (priceCase.error.isEmpty()) {
        QVERIFY(m_dialogs->messages.isEmpty());
        QCOMPARE(m_statusBar->currentMessage(), QStringLiteral("Ready"));
    } else {
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages[0].text, priceCase.error);
        QCOMPARE(m_dialogs->messages[0].title, QStringLiteral("Tolvane Desk"));
        QCOMPARE(m_dialogs->messages[0].icon, MessageIcon::Error);
        QCOMPARE(Results::cell(2, 3), after);
        QCOMPARE(m_statusBar->currentMessage(), QStringLiteral("Replacing price in row 2..."));
    }
}

void TestChangePrices::germanLocaleWithMatchingSymbols()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    fillGrid({QStringLiteral("Widget, blau 1.234,50 € pro Stück"), QStringLiteral("Kanne 12,00")});
    TFormChangePrices dialog;
    dialog.ui()->cmbDecimalSymbol->setEditText(QStringLiteral(","));
    dialog.ui()->cmbThousandSeparator->setEditText(QStringLiteral("."));
    dialog.ui()->cmbCurrencySymbol->setEditText(QStringLiteral("€"));
    QCOMPARE(dialog.decimalSymbol(), QStringLiteral(","));
    QCOMPARE(dialog.thousandSeparator(), QStringLiteral("."));
    QCOMPARE(dialog.currencySymbol(), QStringLiteral("€"));
    setUp(dialog, '%', QStringLiteral("50,5"));
    pressOK(dialog);
    QCOMPARE(recordColumn(),
             (QStringList{QStringLiteral("Widget, blau 623,42 € pro Stück"), QStringLiteral("Kanne 6,06")}));
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestChangePrices::configuredDecimalSymbolNotTheLocales()
{
    fillGrid({QStringLiteral("Preis 1.234,50")});
    TFormChangePrices dialog;
    dialog.ui()->tabsChangePrices->setCurrentWidget(dialog.ui()->tabConfiguration);
    dialog.ui()->cmbDecimalSymbol->setCurrentIndex(1);
    dialog.ui()->cmbThousandSeparator->setEditText(QStringLiteral("."));
    QCOMPARE(dialog.decimalSymbol(), QStringLiteral(","));
    setUp(dialog, '+', QStringLiteral("1"));
    pressOK(dialog);
    QCOMPARE(Results::cell(2, 1), QStringLiteral("Preis 1.234,50"));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("'1234,50' is not a valid floating point value."));
}

void TestChangePrices::emptyAmountLeavesEveryRowUnchanged()
{
    const QStringList records{QStringLiteral("no price"), QStringLiteral("Lamp $12.50"),
                              QStringLiteral("Bowl $3.00")};
    fillGrid(records);
    TFormChangePrices dialog;
    setUp(dialog, '+', QString());
    pressOK(dialog);
    QCOMPARE(recordColumn(), records);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("'' is not a valid floating point value."));
    // The error comes at the first row that has a price.
    QCOMPARE(m_statusBar->currentMessage(), QStringLiteral("Replacing price in row 2..."));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestChangePrices::failingRowStopsTheRun()
{
    fillGrid({QStringLiteral("Lamp $1.00"), QStringLiteral("Code $A12"), QStringLiteral("Bowl $3.00")});
    TFormChangePrices dialog;
    setUp(dialog, '+', QStringLiteral("1"));
    pressOK(dialog);
    QCOMPARE(recordColumn(), (QStringList{QStringLiteral("Lamp $2.00"), QStringLiteral("Code $A12"),
                                          QStringLiteral("Bowl $3.00")}));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_statusBar->currentMessage(), QStringLiteral("Replacing price in row 2..."));
}

void TestChangePrices::selectedRowsOnly()
{
    fillGrid(pricedRows(10));
    const QAbstractItemModel* model = m_grid->model();
    m_grid->selectionModel()->select(QItemSelection(model->index(2, 0), model->index(4, 2)),
                                     QItemSelectionModel::ClearAndSelect);
    TFormChangePrices dialog;
    setUp(dialog, '%', QStringLiteral("200"));
    dialog.ui()->radioFilterSelected->click();
    pressOK(dialog);
    QStringList expected = pricedRows(10);
    for (int row = 3; row <= 5; ++row)
        expected[row - 1] = QStringLiteral("Item %1 $%2.00").arg(row).arg(2 * row);
    QCOMPARE(recordColumn(), expected);
    QCOMPARE(m_statusBar->currentMessage(), QStringLiteral("Ready"));
}

void TestChangePrices::allRowsSkipThoseWithoutPrice()
{
    fillGrid({QStringLiteral("Lamp $1.00"), QStringLiteral("no price"), QStringLiteral("Bowl 3.00")});
    Results::selectRow(2);
    TFormChangePrices dialog;
    setUp(dialog, 'x', QStringLiteral("3"));
    pressOK(dialog);
    QCOMPARE(recordColumn(), (QStringList{QStringLiteral("Lamp $3.00"), QStringLiteral("no price"),
                                          QStringLiteral("Bowl 9.00")}));
    for (int row = 1; row <= 3; ++row) {
        QCOMPARE(Results::cell(0, row), QString::number(row));
        QCOMPARE(Results::cell(1, row), QStringLiteral("prices.txt"));
    }
}

void TestChangePrices::altShortcuts_data()
{
    QTest::addColumn<bool>("value");
    QTest::addColumn<QString>("downBefore");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("downAfter");
    QTest::addColumn<QString>("label");

    const int alt = int(Qt::AltModifier);
    const int altKeypad = int(Qt::AltModifier | Qt::KeypadModifier);
    const QString add = QStringLiteral("optOperationAddition");
    const QString sub = QStringLiteral("optOperationSubtraction");
    const QString mul = QStringLiteral("optOperationMultiplication");
    const QString div = QStringLiteral("optOperationDivision");
    const QString division = QStringLiteral("\u00F7");
    // Percentage chosen: the buttons are disabled, yet the shortcut puts one down; the label stays.
    QTest::newRow("percentage, Alt+X") << false << add << int(Qt::Key_X) << alt << mul << "%";
    QTest::newRow("percentage, Alt+keypad *")
        << false << add << int(Qt::Key_Asterisk) << altKeypad << mul << "%";
    QTest::newRow("percentage, Alt+keypad +") << false << sub << int(Qt::Key_Plus) << altKeypad << add << "%";
    QTest::newRow("percentage, Alt+=") << false << sub << int(Qt::Key_Equal) << alt << add << "%";
    QTest::newRow("percentage, Alt+-") << false << add << int(Qt::Key_Minus) << alt << sub << "%";
    QTest::newRow("percentage, Alt+keypad -")
        << false << add << int(Qt::Key_Minus) << altKeypad << sub << "%";
    QTest::newRow("percentage, Alt+/") << false << add << int(Qt::Key_Slash) << alt << div << "%";
    QTest::newRow("percentage, Alt+keypad /")
        << false << add << int(Qt::Key_Slash) << altKeypad << div << "%";
    QTest::newRow("value, Alt+X") << true << add << int(Qt::Key_X) << alt << mul << "x";
    QTest::newRow("value, Alt+keypad *") << true << add << int(Qt::Key_Asterisk) << altKeypad << mul << "x";
    QTest::newRow("value, Alt+=") << true << sub << int(Qt::Key_Equal) << alt << add << "+";
    QTest::newRow("value, Alt++") << true << sub << int(Qt::Key_Plus) << alt << add << "+";
    QTest::newRow("value, Alt+-") << true << add << int(Qt::Key_Minus) << alt << sub << "-";
    QTest::newRow("value, Alt+/") << true << add << int(Qt::Key_Slash) << alt << div << division;
    QTest::newRow("value, X without Alt") << true << add << int(Qt::Key_X) << 0 << add << "+";
    QTest::newRow("value, Ctrl+X") << true << add << int(Qt::Key_X) << int(Qt::ControlModifier) << add << "+";
    QTest::newRow("value, main keyboard * is no shortcut")
        << true << add << int(Qt::Key_Asterisk) << alt << add << "+";
}

void TestChangePrices::altShortcuts()
{
    QFETCH(bool, value);
    QFETCH(QString, downBefore);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, downAfter);
    QFETCH(QString, label);

    TFormChangePrices dialog;
    Ui::TFormChangePrices* ui = dialog.ui();
    dialog.show();
    if (value)
        ui->radioValue->click();
    dialog.findChild<QToolButton*>(downBefore)->setChecked(true);
    if (value)
        dialog.findChild<QToolButton*>(downBefore)->click();
    QTest::keyClick(ui->txtAmount, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    for (QToolButton* button : ui->panelOperation->findChildren<QToolButton*>())
        QCOMPARE(button->isChecked(), button->objectName() == downAfter);
    QCOMPARE(ui->lblOperation->text(), label);
    QCOMPARE(ui->optOperationAddition->isEnabled(), value);
}

void TestChangePrices::initialState()
{
    TFormChangePrices dialog;
    Ui::TFormChangePrices* ui = dialog.ui();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Change Prices"));
    QCOMPARE(ui->tabsChangePrices->tabText(0), QStringLiteral("Change"));
    QCOMPARE(ui->tabsChangePrices->tabText(1), QStringLiteral("Configuration"));
    QCOMPARE(ui->frameFilter->title(), QStringLiteral("Filter results to change"));
    QCOMPARE(ui->radioFilterAll->text(), QStringLiteral("&All"));
    QVERIFY(ui->radioFilterAll->isChecked());
    QCOMPARE(ui->radioFilterSelected->text(), QStringLiteral("&Selected"));
    QCOMPARE(ui->chkFreeText->text(), QStringLiteral("Add &text after price"));
    QVERIFY(!ui->chkFreeText->isChecked());
    QVERIFY(!ui->txtFreeText->isEnabled());
    QCOMPARE(ui->frameAdjust->title(), QStringLiteral("Adjust price"));
    QCOMPARE(ui->radioPercentage->text(), QStringLiteral("&Percentage (%)"));
    QVERIFY(ui->radioPercentage->isChecked());
    QCOMPARE(ui->radioValue->text(), QStringLiteral("&Value"));
    const QList<std::pair<QToolButton*, QString>> operations{
        {ui->optOperationAddition, "&+ Addition"},
        {ui->optOperationSubtraction, "&- Subtraction"},
        {ui->optOperationMultiplication, "&x Multiplication"},
        {ui->optOperationDivision, "&/ Division"}};
    for (const auto& [button, captionAndHint] : operations) {
        QCOMPARE(button->text() + u' ' + button->toolTip(), captionAndHint);
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->isChecked(), button == ui->optOperationAddition);
    }
    QCOMPARE(ui->lblOperation->text(), QStringLiteral("%"));
    QCOMPARE(ui->txtAmount->text(), QStringLiteral("0"));
    QCOMPARE(ui->txtAmount->maxLength(), 9);
    QCOMPARE(ui->updnAmount->minimum(), 0);
    QCOMPARE(ui->updnAmount->maximum(), 100);
    QCOMPARE(ui->updnAmount->singleStep(), 1);
    QCOMPARE(ui->chkRound->text(), QStringLiteral("&Round to nearest whole"));
    QVERIFY(!ui->chkRound->isChecked());
    QCOMPARE(ui->lblDecimalSymbol->text(), QStringLiteral("Decimal Symbol:"));
    QCOMPARE(ui->lblThousandSeparator->text(), QStringLiteral("Thousand Separator:"));
    QCOMPARE(ui->lblCurrencySymbol->text(), QStringLiteral("Currency Symbol:"));
    const auto items = [](QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    QCOMPARE(items(ui->cmbDecimalSymbol), (QStringList{".", ","}));
    QCOMPARE(items(ui->cmbThousandSeparator), (QStringList{","}));
    QCOMPARE(items(ui->cmbCurrencySymbol),
             (QStringList{"$", QStringLiteral("£"), QStringLiteral("€"), QStringLiteral("¥")}));
    QCOMPARE(ui->cmbDecimalSymbol->lineEdit()->maxLength(), 2);
    QCOMPARE(ui->cmbThousandSeparator->lineEdit()->maxLength(), 1);
    QCOMPARE(ui->cmbCurrencySymbol->lineEdit()->maxLength(), 2);
    // The locale's symbols, shown in the boxes that set them.
    QCOMPARE(dialog.decimalSymbol(), QStringLiteral("."));
    QCOMPARE(dialog.thousandSeparator(), QStringLiteral(","));
    QCOMPARE(dialog.currencySymbol(), QStringLiteral("$"));
    QCOMPARE(ui->cmbDecimalSymbol->currentText(), QStringLiteral("."));
    QCOMPARE(ui->cmbThousandSeparator->currentText(), QStringLiteral(","));
    QCOMPARE(ui->cmbCurrencySymbol->currentText(), QStringLiteral("$"));
    QCOMPARE(ui->cmdOK->text(), QStringLiteral("OK"));
    QCOMPARE(ui->cmdCancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(ui->cmdHelp->text(), QStringLiteral("Help"));
}

void TestChangePrices::interlocks()
{
    TFormChangePrices dialog;
    Ui::TFormChangePrices* ui = dialog.ui();
    dialog.show();
    QCOMPARE(dialog.focusWidget(), ui->txtAmount);

    ui->radioValue->click();
    QCOMPARE(ui->lblOperation->text(), QStringLiteral("+"));
    for (QToolButton* button : ui->panelOperation->findChildren<QToolButton*>())
        QVERIFY(button->isEnabled());
    ui->optOperationDivision->click();
    QCOMPARE(ui->lblOperation->text(), QStringLiteral("\u00F7"));
    QVERIFY(!ui->optOperationAddition->isChecked());
    ui->optOperationSubtraction->click();
    QCOMPARE(ui->lblOperation->text(), QStringLiteral("-"));
    ui->optOperationMultiplication->click();
    QCOMPARE(ui->lblOperation->text(), QStringLiteral("x"));
    QVERIFY(!ui->optOperationSubtraction->isChecked());

    ui->radioPercentage->click();
    QCOMPARE(ui->lblOperation->text(), QStringLiteral("%"));
    for (QToolButton* button : ui->panelOperation->findChildren<QToolButton*>())
        QVERIFY(!button->isEnabled());
    QVERIFY(ui->optOperationMultiplication->isChecked());
    ui->radioValue->click();
    QCOMPARE(ui->lblOperation->text(), QStringLiteral("x"));
    QCOMPARE(dialog.focusWidget(), ui->txtAmount);

    ui->chkFreeText->click();
    QVERIFY(ui->txtFreeText->isEnabled());
    QCOMPARE(dialog.focusWidget(), ui->txtFreeText);
    ui->chkFreeText->click();
    QVERIFY(!ui->txtFreeText->isEnabled());

    // The arrows and the arrow keys step the amount; a typed amount is where they step from.
    ui->txtAmount->setFocus();
    ui->txtAmount->selectAll();
    QTest::keyClicks(ui->txtAmount, QStringLiteral("41"));
    QTest::keyClick(ui->txtAmount, Qt::Key_Up);
    QCOMPARE(ui->txtAmount->text(), QStringLiteral("42"));
    ui->updnAmount->stepDown();
    QCOMPARE(ui->txtAmount->text(), QStringLiteral("41"));

    // An emptied combo empties its symbol.
    ui->cmbCurrencySymbol->setEditText(QString());
    QCOMPARE(dialog.currencySymbol(), QString());
    ui->cmbCurrencySymbol->setCurrentIndex(2);
    QCOMPARE(dialog.currencySymbol(), QStringLiteral("€"));
}

void TestChangePrices::stateKeptBetweenShowings()
{
    fillGrid(pricedRows(2));
    TFormChangePrices dialog;
    setUp(dialog, '-', QStringLiteral("0.5"), true, QStringLiteral(" net"));
    dialog.ui()->cmbThousandSeparator->setEditText(QStringLiteral("'"));
    dialog.ui()->tabsChangePrices->setCurrentWidget(dialog.ui()->tabConfiguration);
    pressOK(dialog);
    QCOMPARE(recordColumn(),
             (QStringList{QStringLiteral("Item 1 $1.00 net"), QStringLiteral("Item 2 $2.00 net")}));
    dialog.show();
    Ui::TFormChangePrices* ui = dialog.ui();
    QCOMPARE(ui->tabsChangePrices->currentWidget(), ui->tabChange);
    QVERIFY(ui->radioValue->isChecked());
    QVERIFY(ui->optOperationSubtraction->isChecked());
    QCOMPARE(ui->lblOperation->text(), QStringLiteral("-"));
    QCOMPARE(ui->txtAmount->text(), QStringLiteral("0.5"));
    QVERIFY(ui->chkRound->isChecked());
    QVERIFY(ui->chkFreeText->isChecked());
    QCOMPARE(ui->txtFreeText->text(), QStringLiteral(" net"));
    QCOMPARE(dialog.thousandSeparator(), QStringLiteral("'"));
}

void TestChangePrices::cancelChangesNothing()
{
    fillGrid(pricedRows(3));
    TFormChangePrices dialog;
    setUp(dialog, '+', QStringLiteral("5"));
    QTest::mouseClick(dialog.ui()->cmdCancel, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(recordColumn(), pricedRows(3));
    QVERIFY(m_statusBar->currentMessage().isEmpty());
}

void TestChangePrices::helpButtonOpensThePriceChangeTopic()
{
    QWidget owner;
    TFormChangePrices dialog(&owner);
    dialog.show();
    QTest::mouseClick(dialog.ui()->cmdHelp, Qt::LeftButton);
    QVERIFY(ActiveHelpWindow());
    QVERIFY(ActiveHelpWindow()->browser()->source().toString().endsWith(QStringLiteral("pricechange.html")));
    ActiveHelpWindow()->close();
}

QTEST_MAIN(TestChangePrices)
#include "tst_changeprices.moc"
