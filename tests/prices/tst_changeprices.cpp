/*
 * Drives TFormChangePrices, the dialog that changes prices in the record column of the Results
 * grid, through its widgets. init binds a fresh table view to Results, installs a status bar and
 * ScriptedDialogs, which records each message box and gives queued answers; a test then fills the
 * grid with fillGrid, sets the controls with setUp and presses OK with pressOK. Checks cover the
 * rewritten records, the status-bar summary, the messages raised and the undo stack, as well as
 * the dialog's own behaviour: checking as typed, Alt shortcuts, interlocks, first and kept state,
 * Cancel and Help.
 */
#include "gridstate.h"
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
#include <QUndoStack>

#include <memory>

// Lets PriceCase be carried in a QTest data column.
Q_DECLARE_METATYPE(PriceCase)

namespace {

// Clears the grid and loads the records from row 1, with "prices.txt" in column 1 and the records
// in column 2; renumber puts 1, 2, 3 in column 0, as allRowsSkipThoseWithoutPrice checks.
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

// Reads column 2 from row 1, so the result lines up index for index with the list given to
// fillGrid.
QStringList recordColumn()
{
    QStringList records;
    for (int row = 1; row < Results::rowCount(); ++row)
        records << Results::cell(2, row);
    return records;
}

// Row n reads "Item n $n.00", so a changed price follows from the row number.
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
    void foreignSymbolsUnderEnglish_data();
    void foreignSymbolsUnderEnglish();
    void settingsCheckedAsTyped_data();
    void settingsCheckedAsTyped();
    void zeroingEveryPriceAsksFirst_data();
    void zeroingEveryPriceAsksFirst();
    void summaryCountsTheRows();
    void undoRestoresTheGrid();
    void undoOfAMillionRows();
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

    // New for each test; cleanup unregisters the status bar before destroying it.
    std::unique_ptr<QTableView> m_grid;
    std::unique_ptr<QStatusBar> m_statusBar;
    // Set by install in init; messages records every message box the dialog raises and
    // answerMessage queues the reply to the next one.
    ScriptedDialogs* m_dialogs = nullptr;
};

void TestChangePrices::init()
{
    // English (United States) is the default, so the dialog starts with ".", "," and "$", as
    // initialState expects; the German test sets its own locale.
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
        // Any operation character other than %, +, - and x picks division.
        QToolButton* button = operation == '+'   ? ui->optOperationAddition
                              : operation == '-' ? ui->optOperationSubtraction
                              : operation == 'x' ? ui->optOperationMultiplication
                                                 : ui->optOperationDivision;
        button->click();
    }
    ui->txtAmount->setText(amount);
    ui->chkRound->setChecked(round);
    // click toggles, so the box is clicked only when its state differs from what freeText needs:
    // checked for a non-empty text, unchecked for an empty one.
    if (ui->chkFreeText->isChecked() != !freeText.isEmpty())
        ui->chkFreeText->click();
    ui->txtFreeText->setText(freeText);
}

void TestChangePrices::pressOK(TFormChangePrices& dialog)
{
    // A real mouse click, so OK's enabled state matters; a run that goes ahead hides the dialog,
    // which is checked at once.
    QTest::mouseClick(dialog.ui()->cmdOK, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
}

void TestChangePrices::priceCases_data()
{
    QTest::addColumn<PriceCase>("priceCase");
    // One data row per shared PriceCase, named after it.
    for (const PriceCase& priceCase : PriceCases())
        QTest::newRow(priceCase.name) << priceCase;
}

// The price changes every driver agrees on, through the real dialog: a row with no price, then
// the record, then a row with a price the run reaches only when the record's change succeeds.
void TestChangePrices::priceCases()
{
    QFETCH(PriceCase, priceCase);

    // A priced record after the case's record; it is left unchanged when the case fails, which
    // shows the run stopped at row 2.
    const QString after = QStringLiteral("Cup $1.00");
    fillGrid({QStringLiteral("no price here"), priceCase.record, after});
    TFormChangePrices dialog;
    setUp(dialog, priceCase.operation, priceCase.amount, priceCase.round, priceCase.freeText);
    // A disabled OK means the amount was refused as typed: the case's error quotes the amount or
    // the label reports it too large, and Enter neither closes the dialog nor changes a row.
    if (!dialog.ui()->cmdOK->isEnabled()) {
        // An amount the dialog refuses as it is typed: nothing can be changed, the reason is shown.
        QVERIFY(!priceCase.error.isEmpty());
        QVERIFY(!dialog.ui()->lblProblem->text().isEmpty());
        QVERIFY(priceCase.error.contains(u'\'' + priceCase.amount + u'\'') ||
                dialog.ui()->lblProblem->text().contains(QStringLiteral("too large")));
        QTest::keyClick(dialog.ui()->txtAmount, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(recordColumn(), (QStringList{QStringLiteral("no price here"), priceCase.record, after}));
        QVERIFY(m_dialogs->messages.isEmpty());
        return;
    }
    // 0 with % or x sets every price to zero, which the dialog confirms first; Yes is queued, and
    // the Question is then taken off the list so later checks see only messages from the run.
    const bool zeroing =
        priceCase.amount == QStringLiteral("0") && QByteArray("%x").contains(priceCase.operation);
    if (zeroing)
        m_dialogs->answerMessage(MessageAnswer::Yes);
    pressOK(dialog);
    if (zeroing)
        QCOMPARE(m_dialogs->messages.takeFirst().icon, MessageIcon::Question);

    QCOMPARE(Results::cell(2, 1), QStringLiteral("no price here"));
    QCOMPARE(Results::cell(2, 2), priceCase.expected);
    if (priceCase.error.isEmpty()) {
        QVERIFY(m_dialogs->messages.isEmpty());
        // Row 3 always has a price, so the summary hangs on whether the case's record has one: 2
        // changed and 1 without, or 1 and 2.
        const bool priced = PriceEngine().findPrice(priceCase.record);
        QCOMPARE(m_statusBar->currentMessage(),
                 priced ? QStringLiteral("Ready: price changed in 2 records, no price in 1 record")
                        : QStringLiteral("Ready: price changed in 1 record, no price in 2 records"));
    } else {
        // On error there is exactly one Error message with the case's text, row 3 is untouched and
        // the status bar still shows the progress message for row 2.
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
    // 50,5% of 1.234,50 is 623,4225, written 623,42 with the German symbols; of 12,00 it is 6,06,
    // and the comma in "Widget, blau" is not taken for part of the price.
    setUp(dialog, '%', QStringLiteral("50,5"));
    pressOK(dialog);
    QCOMPARE(recordColumn(),
             (QStringList{QStringLiteral("Widget, blau 623,42 € pro Stück"), QStringLiteral("Kanne 6,06")}));
    QVERIFY(m_dialogs->messages.isEmpty());
}

// Under an English locale, records that write their prices with other symbols: the price is read
// with the symbols the Configuration page shows and written back with them.
void TestChangePrices::foreignSymbolsUnderEnglish_data()
{
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<char>("operation");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("expected");
    // 104% of 24,90 is 25,896, written 25,90 with the decimal comma.
    QTest::newRow("decimal comma, 104%")
        << ","
        << "." << QStringLiteral("€") << '%' << "104" << QStringLiteral("Kettle 24,90 €")
        << QStringLiteral("Kettle 25,90 €");
    QTest::newRow("decimal comma and thousands, +1") << ","
                                                     << "." << QStringLiteral("€") << '+' << "1"
                                                     << "Preis 1.234,50"
                                                     << "Preis 1.235,50";
    // 999,00 times 10 is 9990,00, written back as 9.990,00 with the dot grouping thousands.
    QTest::newRow("grouping appears as the symbols write it")
        << ","
        << "." << QStringLiteral("€") << 'x' << "10" << QStringLiteral("Sofa 999,00 €")
        << QStringLiteral("Sofa 9.990,00 €");
    // 24,90 minus 30 is minus 5,10, written in brackets by the English locale's negative pattern
    // but with the chosen decimal comma.
    QTest::newRow("a negative price, the locale's pattern") << ","
                                                            << "." << QStringLiteral("€") << '-' << "30"
                                                            << "Mug 24,90"
                                                            << "Mug (5,10)";
    QTest::newRow("apostrophe groups") << "."
                                       << "'"
                                       << "Fr" << '+' << "0.5"
                                       << "Tisch Fr 1'299.50"
                                       << "Tisch Fr 1'300.00";
    // With no separator, 1999.00 is read whole and 2000.00 is written without grouping.
    QTest::newRow("no separator: none written") << "."
                                                << ""
                                                << "$" << '+' << "1"
                                                << "Bed $1999.00"
                                                << "Bed $2000.00";
    QTest::newRow("the locale's own symbols") << "."
                                              << ","
                                              << "$" << '+' << "1"
                                              << "Bed $1,999.00"
                                              << "Bed $2,000.00";
}

void TestChangePrices::foreignSymbolsUnderEnglish()
{
    QFETCH(QString, decimal);
    QFETCH(QString, separator);
    QFETCH(QString, currency);
    QFETCH(char, operation);
    QFETCH(QString, amount);
    QFETCH(QString, record);
    QFETCH(QString, expected);

    fillGrid({record});
    TFormChangePrices dialog;
    dialog.ui()->cmbDecimalSymbol->setEditText(decimal);
    dialog.ui()->cmbThousandSeparator->setEditText(separator);
    dialog.ui()->cmbCurrencySymbol->setEditText(currency);
    setUp(dialog, operation, amount);
    pressOK(dialog);
    QCOMPARE(Results::cell(2, 1), expected);
    QVERIFY(m_dialogs->messages.isEmpty());
}

// OK stays disabled, with the reason under the tabs, while the settings cannot change a price.
void TestChangePrices::settingsCheckedAsTyped_data()
{
    QTest::addColumn<char>("operation");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("problem");
    const QString none;
    // A null problem means OK stays enabled and the label empty; blanks around the amount and an
    // exponent are accepted.
    QTest::newRow("a number") << '%' << "104"
                              << "," << none;
    QTest::newRow("decimals and blanks") << '+' << " 0.5 "
                                         << "," << none;
    QTest::newRow("an exponent") << '+' << "1e2"
                                 << "," << none;
    QTest::newRow("empty") << '%' << ""
                           << ","
                           << "Type the amount to change the prices by.";
    QTest::newRow("blanks") << '+' << "  "
                            << ","
                            << "Type the amount to change the prices by.";
    QTest::newRow("a decimal comma under English")
        << '+' << "1,5"
        << ","
        << "The amount '1,5' is not a number (its decimal symbol is '.').";
    QTest::newRow("letters") << 'x' << "ten"
                             << ","
                             << "The amount 'ten' is not a number (its decimal symbol is '.').";
    // 1e99999 is past any double, while 1e20 is a double but is still refused, for a value and for
    // a percentage alike.
    QTest::newRow("beyond any number") << '+' << "1e99999"
                                       << ","
                                       << "The amount '1e99999' is too large.";
    QTest::newRow("too large a value") << 'x' << "1e20"
                                       << ","
                                       << "The amount '1e20' is too large.";
    QTest::newRow("too large a percentage") << '%' << "1e20"
                                            << ","
                                            << "The amount '1e20' is too large.";
    // A separator equal to the decimal symbol is refused whatever the amount.
    QTest::newRow("separator the decimal symbol")
        << '+' << "1"
        << "."
        << "The decimal symbol and the thousand separator must differ.";
}

void TestChangePrices::settingsCheckedAsTyped()
{
    QFETCH(char, operation);
    QFETCH(QString, amount);
    QFETCH(QString, separator);
    QFETCH(QString, problem);

    const QStringList records{QStringLiteral("no price"), QStringLiteral("Lamp $12.50")};
    fillGrid(records);
    TFormChangePrices dialog;
    Ui::TFormChangePrices* ui = dialog.ui();
    // Starts from a state OK accepts, so any problem seen later comes from the typed amount or the
    // separator.
    setUp(dialog, operation, QStringLiteral("7"));
    QVERIFY(ui->cmdOK->isEnabled());
    QVERIFY(ui->lblProblem->text().isEmpty());
    // Typed key by key, as the user does: the check follows every key.
    ui->txtAmount->clear();
    QTest::keyClicks(ui->txtAmount, amount);
    ui->cmbThousandSeparator->setEditText(separator);
    QCOMPARE(ui->lblProblem->text(), problem);
    QCOMPARE(ui->cmdOK->isEnabled(), problem.isEmpty());
    if (problem.isEmpty())
        return;
    // Enter and OK do nothing: the dialog stays open to be put right.
    QTest::keyClick(ui->txtAmount, Qt::Key_Return);
    // The handler is called directly too, so the refusal lies in the handler and not only in OK
    // being disabled.
    dialog.cmdOKClick();
    QVERIFY(dialog.isVisible());
    QCOMPARE(recordColumn(), records);
    QVERIFY(m_dialogs->messages.isEmpty());
    // No undo step is pushed when nothing runs.
    QCOMPARE(Results::undoStack()->count(), 0);
    // Put right, it can go.
    ui->cmbThousandSeparator->setEditText(QStringLiteral(","));
    ui->txtAmount->setText(QStringLiteral("2"));
    QVERIFY(ui->cmdOK->isEnabled());
    QVERIFY(ui->lblProblem->text().isEmpty());
}

void TestChangePrices::zeroingEveryPriceAsksFirst_data()
{
    QTest::addColumn<char>("operation");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("asks");
    QTest::newRow("0%") << '%' << "0" << true;
    QTest::newRow("0.00001%, a factor of zero") << '%' << "0.00001" << true;
    QTest::newRow("x 0") << 'x' << "0" << true;
    QTest::newRow("x 0.0") << 'x' << "0.0" << true;
    QTest::newRow("1%") << '%' << "1" << false;
    QTest::newRow("+ 0") << '+' << "0" << false;
    QTest::newRow("- 0") << '-' << "0" << false;
    // Dividing by 0 leaves each price as it is, so it does not ask.
    QTest::newRow("/ 0 leaves the price") << '/' << "0" << false;
}

void TestChangePrices::zeroingEveryPriceAsksFirst()
{
    QFETCH(char, operation);
    QFETCH(QString, amount);
    QFETCH(bool, asks);

    const QStringList records{QStringLiteral("Lamp $12.50"), QStringLiteral("Bowl $3.00")};
    fillGrid(records);
    TFormChangePrices dialog;
    setUp(dialog, operation, amount);
    if (!asks) {
        pressOK(dialog);
        QVERIFY(m_dialogs->messages.isEmpty());
        return;
    }
    // No: back to the dialog, nothing changed.
    m_dialogs->answerMessage(MessageAnswer::No);
    QTest::mouseClick(dialog.ui()->cmdOK, Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(recordColumn(), records);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("This change sets every chosen price to zero.\nChange the prices?"));
    QCOMPARE(m_dialogs->messages[0].title, QStringLiteral("Change Prices"));
    QCOMPARE(m_dialogs->messages[0].icon, MessageIcon::Question);
    QVERIFY(m_dialogs->messages[0].noByDefault); // a second Enter declines
    // Yes: done.
    m_dialogs->answerMessage(MessageAnswer::Yes);
    pressOK(dialog);
    QCOMPARE(recordColumn(), (QStringList{QStringLiteral("Lamp $0.00"), QStringLiteral("Bowl $0.00")}));
}

void TestChangePrices::summaryCountsTheRows()
{
    fillGrid({QStringLiteral("Lamp $1.00"), QStringLiteral("no price"), QStringLiteral("Bowl 3.00"),
              QStringLiteral("none here either"), QStringLiteral("Cup $2.00")});
    TFormChangePrices dialog;
    // +0 writes each priced record back as it was; "Bowl 3.00", without a currency symbol, still
    // counts as priced, giving 3 changed and 2 without price.
    setUp(dialog, '+', QStringLiteral("0"));
    pressOK(dialog);
    // A price written back as it was still counts as changed.
    QCOMPARE(m_statusBar->currentMessage(),
             QStringLiteral("Ready: price changed in 3 records, no price in 2 records"));
    // A run that leaves every record as it was pushes no undo step.
    QCOMPARE(Results::undoStack()->count(), 0);

    // The same dialog is shown again; a count of 1 takes the singular "record".
    fillGrid({QStringLiteral("Lamp $1.00"), QStringLiteral("no price")});
    setUp(dialog, '+', QStringLiteral("1"));
    pressOK(dialog);
    QCOMPARE(m_statusBar->currentMessage(),
             QStringLiteral("Ready: price changed in 1 record, no price in 1 record"));
}

// The change is one step: undone, every row is as it was, byte for byte (a record that is not
// UTF-8 included); redone, as the change left it.
void TestChangePrices::undoRestoresTheGrid()
{
    // Built as raw bytes, so one record is not UTF-8 and one is empty; fillGrid would convert
    // through UTF-8.
    RecordList list;
    for (const QByteArray& record : {QByteArray("Lamp $1.00"), QByteArray("Caf\xe9 cr\xe8me $2.50"),
                                     QByteArray("no price"), QByteArray()})
        list.add(record);
    Results::clearGrid();
    Results::fillColumn(list, 1, 1, QStringLiteral("prices.txt"));
    Results::fillColumn(list, 2, 1, QString());
    Results::renumber();
    // The grid is taken as bytes so undo is compared byte for byte, not as shown text.
    const QByteArrayList before = GridRows();
    TFormChangePrices dialog;
    setUp(dialog, '%', QStringLiteral("110"));
    pressOK(dialog);
    const QByteArrayList after = GridRows();
    // 110% of 1.00 is 1.10 and of 2.50 is 2.75; the unpriced and empty records are left alone.
    QCOMPARE(recordColumn(),
             (QStringList{QStringLiteral("Lamp $1.10"), QStringLiteral("Caf\u00e9 cr\u00e8me $2.75"),
                          QStringLiteral("no price"), QString()}));
    QUndoStack* steps = Results::undoStack();
    QCOMPARE(steps->count(), 1);
    QCOMPARE(steps->undoText(), QStringLiteral("Change Prices"));
    steps->undo();
    QCOMPARE(GridRows(), before);
    steps->redo();
    QCOMPARE(GridRows(), after);

    // A run stopped by a price it cannot read keeps the rows before it, as one step too.
    fillGrid({QStringLiteral("Lamp $1.00"), QStringLiteral("Code $A12"), QStringLiteral("Bowl $3.00")});
    // The count of 1 after this run shows refilling the grid empties the undo stack, so the
    // partial change is its only step.
    const QByteArrayList beforeFailure = GridRows();
    setUp(dialog, '+', QStringLiteral("1"));
    pressOK(dialog);
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(steps->count(), 1);
    steps->undo();
    QCOMPARE(GridRows(), beforeFailure);
}

void TestChangePrices::undoOfAMillionRows()
{
    // A million rows check that one very large step undoes and redoes; GridDigest stands for the
    // whole grid in the comparisons.
    constexpr int Rows = 1'000'000;
    RecordList list;
    for (int i = 0; i < Rows; ++i)
        list.add(QByteArray("Item ") + QByteArray::number(i) + " $" + QByteArray::number(i % 5000) + ".99");
    Results::clearGrid();
    Results::fillColumn(list, 1, 1, QStringLiteral("big.txt"));
    Results::fillColumn(list, 2, 1, QString());
    Results::renumber();
    const QByteArray before = GridDigest();
    TFormChangePrices dialog;
    dialog.ui()->txtAmount->setText(QStringLiteral("104"));
    // Called directly, without show or OK; the default is percentage, and row 2 holds Item 1 with
    // price 1 % 5000 = 1, so 104% of 1.99 is 2.0696, written 2.07.
    dialog.ChangePrices();
    QCOMPARE(Results::cell(2, 2), QStringLiteral("Item 1 $2.07"));
    const QByteArray after = GridDigest();
    QVERIFY(after != before);
    Results::undoStack()->undo();
    QCOMPARE(GridDigest(), before);
    Results::undoStack()->redo();
    QCOMPARE(GridDigest(), after);
}

void TestChangePrices::failingRowStopsTheRun()
{
    // "$A12" has a currency symbol but no readable price, so the run stops at row 2 with one
    // message: row 1 is changed and row 3 is untouched.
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
    // Model rows 2 to 4 are selected; the expected result shows they hold Item 3 to Item 5.
    m_grid->selectionModel()->select(QItemSelection(model->index(2, 0), model->index(4, 2)),
                                     QItemSelectionModel::ClearAndSelect);
    TFormChangePrices dialog;
    setUp(dialog, '%', QStringLiteral("200"));
    dialog.ui()->radioFilterSelected->click();
    pressOK(dialog);
    // 200% doubles each selected price, Item n going from $n.00 to $2n.00, while the summary
    // counts only the 3 selected rows.
    QStringList expected = pricedRows(10);
    for (int row = 3; row <= 5; ++row)
        expected[row - 1] = QStringLiteral("Item %1 $%2.00").arg(row).arg(2 * row);
    QCOMPARE(recordColumn(), expected);
    QCOMPARE(m_statusBar->currentMessage(),
             QStringLiteral("Ready: price changed in 3 records, no price in 0 records"));
}

void TestChangePrices::allRowsSkipThoseWithoutPrice()
{
    fillGrid({QStringLiteral("Lamp $1.00"), QStringLiteral("no price"), QStringLiteral("Bowl 3.00")});
    // A selected row does not limit the run while All is chosen; the unpriced row is skipped, and
    // the number and file columns stay as they were.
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
    // Without Alt, or with Ctrl, X is typed as text and Addition stays down; an asterisk without
    // the keypad flag is no shortcut either.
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
    // setChecked puts the starting button down without a click, which also works under Percentage
    // where the buttons are disabled; under Value it is clicked as well so the label follows.
    dialog.findChild<QToolButton*>(downBefore)->setChecked(true);
    if (value)
        dialog.findChild<QToolButton*>(downBefore)->click();
    // Sent to the amount box, so a shortcut must work while the amount is being typed.
    QTest::keyClick(ui->txtAmount, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    for (QToolButton* button : ui->panelOperation->findChildren<QToolButton*>())
        QCOMPARE(button->isChecked(), button->objectName() == downAfter);
    QCOMPARE(ui->lblOperation->text(), label);
    // A shortcut changes which button is down, not whether the buttons are enabled; that still
    // follows the radio buttons.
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
    // The amount box takes at most 9 characters, and the arrows step it from 0 to 100 by 1.
    QCOMPARE(ui->txtAmount->maxLength(), 9);
    QCOMPARE(ui->updnAmount->minimum(), 0);
    QCOMPARE(ui->updnAmount->maximum(), 100);
    QCOMPARE(ui->updnAmount->singleStep(), 1);
    QCOMPARE(ui->chkRound->text(), QStringLiteral("&Round to nearest whole"));
    QVERIFY(!ui->chkRound->isChecked());
    QCOMPARE(ui->lblDecimalSymbol->text(), QStringLiteral("Decimal Symbol:"));
    QCOMPARE(ui->lblThousandSeparator->text(), QStringLiteral("Thousand Separator:"));
    QCOMPARE(ui->lblCurrencySymbol->text(), QStringLiteral("Currency Symbol:"));
    // Lists a combo's items in order; an empty combo gives an empty list.
    const auto items = [](QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    QCOMPARE(items(ui->cmbDecimalSymbol), (QStringList{".", ","}));
    // Only "," is offered as separator, though one character of any kind can be typed.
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
    // On show, focus starts in the amount box.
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

    // Percentage disables the operation buttons but keeps the chosen one down, so going back to
    // Value restores "x".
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
    // Checking the box enables the free text and moves focus into it.
    QCOMPARE(dialog.focusWidget(), ui->txtFreeText);
    ui->chkFreeText->click();
    QVERIFY(!ui->txtFreeText->isEnabled());

    // The arrows and the arrow keys step the amount; a typed amount is where they step from.
    ui->txtAmount->setFocus();
    ui->txtAmount->selectAll();
    QTest::keyClicks(ui->txtAmount, QStringLiteral("41"));
    // Up steps from the typed 41, not from the spin box's earlier value.
    QTest::keyClick(ui->txtAmount, Qt::Key_Up);
    QCOMPARE(ui->txtAmount->text(), QStringLiteral("42"));
    ui->updnAmount->stepDown();
    QCOMPARE(ui->txtAmount->text(), QStringLiteral("41"));

    // An emptied combo empties its symbol.
    ui->cmbCurrencySymbol->setEditText(QString());
    QCOMPARE(dialog.currencySymbol(), QString());
    // Index 2 of the currency list is the euro sign, as initialState lists.
    ui->cmbCurrencySymbol->setCurrentIndex(2);
    QCOMPARE(dialog.currencySymbol(), QStringLiteral("€"));
}

void TestChangePrices::stateKeptBetweenShowings()
{
    fillGrid(pricedRows(2));
    TFormChangePrices dialog;
    // 1.00 - 0.5 = 0.50 rounds to 1.00 and 2.00 - 0.5 = 1.50 rounds to 2.00, so halves round up; "
    // net" is added after each price.
    setUp(dialog, '-', QStringLiteral("0.5"), true, QStringLiteral(" net"));
    dialog.ui()->cmbThousandSeparator->setEditText(QStringLiteral("'"));
    // Left on the Configuration tab before OK; shown again, the dialog is back on the Change tab
    // with every setting kept, the separator included.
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
    // Cancel rejects the dialog, changes no record and writes nothing to the status bar.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(recordColumn(), pricedRows(3));
    QVERIFY(m_statusBar->currentMessage().isEmpty());
}

void TestChangePrices::helpButtonOpensThePriceChangeTopic()
{
    QWidget owner;
    TFormChangePrices dialog(&owner);
    dialog.show();
    // Help opens the help window at a page ending in pricechange.html; the window is closed so it
    // does not stay open after the test.
    QTest::mouseClick(dialog.ui()->cmdHelp, Qt::LeftButton);
    QVERIFY(ActiveHelpWindow());
    QVERIFY(ActiveHelpWindow()->browser()->source().toString().endsWith(QStringLiteral("pricechange.html")));
    ActiveHelpWindow()->close();
}

// Supplies the QApplication the dialog's widgets need.
QTEST_MAIN(TestChangePrices)
#include "tst_changeprices.moc"
