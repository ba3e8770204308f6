/*
 * Runs the price-change dialog: takeSettingsFromControls() copies the controls into a
 * PriceEngine's settings, and checkSettings() does that again on each edit, so OK is enabled only
 * while settingsProblem() is empty. OK leads to ChangePrices(), which walks the chosen result
 * rows. For each row, ChangeRowPrice() finds, computes and replaces the price and collects the
 * changed rows and records in a Run, which finishRun() hands to Results as one change. Key presses
 * in the dialog reach eventFilter() first, for the Alt operation shortcuts, F1 and arrow stepping.
 */
#include "tformchangeprices.h"

#include "common.h"
#include "dialogservice.h"
#include "help.h"
#include "results.h"
#include "ui_tformchangeprices.h"
#include "widgetcommon.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStatusBar>

namespace {

// The results column whose cell holds the record text that is searched and rewritten.
constexpr int RecordColumn = 2;

const QString DivisionSign = QStringLiteral("\u00F7");

// Drops the message when StatusBar() returns no bar.
void showStatus(const QString& text)
{
    if (QStatusBar* bar = StatusBar())
        bar->showMessage(text);
}

} // namespace

TFormChangePrices::TFormChangePrices(QWidget* parent) : QDialog(parent), m_ui(new Ui::TFormChangePrices)
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The boxes show the symbols in use, which are the locale's until the user changes them.
    const PriceEngine::Settings& symbols = m_engine.settings();
    // Two characters at most for the decimal and currency symbols, one for the thousand separator.
    m_ui->cmbDecimalSymbol->lineEdit()->setMaxLength(2);
    m_ui->cmbThousandSeparator->lineEdit()->setMaxLength(1);
    m_ui->cmbCurrencySymbol->lineEdit()->setMaxLength(2);
    m_ui->cmbDecimalSymbol->setEditText(symbols.decimalSymbol);
    m_ui->cmbThousandSeparator->setEditText(symbols.thousandSeparator);
    m_ui->cmbCurrencySymbol->setEditText(symbols.currencySymbol);
    // Each edit goes straight into the engine's settings and rechecks, so OK and the problem label
    // follow the symbol as it is typed.
    connect(m_ui->cmbDecimalSymbol, &QComboBox::editTextChanged, this, [this](const QString& text) {
        m_engine.settings().decimalSymbol = text;
        checkSettings();
    });
    connect(m_ui->cmbThousandSeparator, &QComboBox::editTextChanged, this, [this](const QString& text) {
        m_engine.settings().thousandSeparator = text;
        checkSettings();
    });
    connect(m_ui->cmbCurrencySymbol, &QComboBox::editTextChanged, this,
            [this](const QString& text) { m_engine.settings().currencySymbol = text; });

    connect(m_ui->radioPercentage, &QRadioButton::clicked, this, &TFormChangePrices::radioPercentageClick);
    connect(m_ui->radioValue, &QRadioButton::clicked, this, &TFormChangePrices::radioValueClick);
    // One group of their own: auto-exclusive buttons would join the radio buttons around them.
    auto* operations = new QButtonGroup(this);
    for (QToolButton* button : {m_ui->optOperationAddition, m_ui->optOperationSubtraction,
                                m_ui->optOperationMultiplication, m_ui->optOperationDivision}) {
        operations->addButton(button);
        // Through setOperationDown(), so the operation label follows the click.
        connect(button, &QToolButton::clicked, this, [this, button] { setOperationDown(button); });
        connect(button, &QToolButton::toggled, this, &TFormChangePrices::checkSettings);
    }
    // The amount is checked as it is typed: a percentage and a value may be too large apart.
    connect(m_ui->txtAmount, &QLineEdit::textChanged, this, &TFormChangePrices::checkSettings);
    connect(m_ui->radioPercentage, &QRadioButton::toggled, this, &TFormChangePrices::checkSettings);
    connect(m_ui->chkFreeText, &QCheckBox::clicked, this, &TFormChangePrices::chkFreeTextClick);

    // The up-down control is only its arrows, stepping the amount box's number.
    if (auto* arrowsText = m_ui->updnAmount->findChild<QLineEdit*>())
        arrowsText->hide();
    m_ui->updnAmount->setFixedWidth(m_ui->updnAmount->sizeHint().height() * 3 / 4);
    // Stepping writes the number into the amount box, whose textChanged then rechecks the
    // settings.
    connect(m_ui->updnAmount, &QSpinBox::valueChanged, this,
            [this](int value) { m_ui->txtAmount->setText(QString::number(value)); });
    // textEdited comes only from typing, not from setText(), so the arrows' own writes do not loop
    // back here.
    connect(m_ui->txtAmount, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        // A text that is no integer or lies outside the spin box range leaves the arrows where
        // they were.
        if (ok && value >= m_ui->updnAmount->minimum() && value <= m_ui->updnAmount->maximum()) {
            // Without the blocker, valueChanged would rewrite the box: typing "07" would turn into
            // "7" under the cursor.
            const QSignalBlocker quiet(m_ui->updnAmount);
            m_ui->updnAmount->setValue(value);
        }
    });

    connect(m_ui->cmdOK, &QPushButton::clicked, this, &TFormChangePrices::cmdOKClick);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->cmdHelp, &QPushButton::clicked, this,
            [this] { CallHtmlHelp(parentWidget(), HelpContext, HelpContextPriceChange); });

    // The form sees every key before its controls do, for the operation shortcuts.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

TFormChangePrices::~TFormChangePrices()
{
    delete m_ui;
}

void TFormChangePrices::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    checkSettings();
    m_ui->tabsChangePrices->setCurrentWidget(m_ui->tabChange);
    m_ui->txtAmount->setFocus();
}

void TFormChangePrices::cmdOKClick()
{
    // Reads the controls again so the check and the question use what is on screen; with a
    // problem, OK returns without a message.
    takeSettingsFromControls();
    if (!m_engine.settingsProblem().isEmpty())
        return;
    if (m_engine.zeroesEveryPrice() &&
        !AskYesNoDefaultNo(QStringLiteral("This change sets every chosen price to zero.\nChange the prices?"),
                           windowTitle()))
        return;
    // ChangePrices() hides the dialog itself before the run; accept() then closes it.
    ChangePrices();
    accept();
}

void TFormChangePrices::checkSettings()
{
    takeSettingsFromControls();
    const QString problem = m_engine.settingsProblem();
    m_ui->lblProblem->setText(problem);
    m_ui->cmdOK->setEnabled(problem.isEmpty());
}

void TFormChangePrices::ChangePrices()
{
    hide();
    takeSettingsFromControls();
    // All rows means 1 to rowCount() - 1: with 5 rows, rows 1 to 4.
    int first = 1;
    int last = Results::rowCount() - 1;
    if (m_ui->radioFilterSelected->isChecked()) {
        const std::optional<Results::Selection> selected = Results::selection();
        // Without a selection first is 1 and last 0, so the loop runs no times and the status
        // reports zero records.
        first = selected ? selected->top : 1;
        last = selected ? selected->bottom : 0;
    }
    Run run;
    try {
        // A ConversionError thrown while changing a row ends the loop at that row; the rows after
        // it are not tried.
        for (int row = first; row <= last; ++row)
            ChangeRowPrice(row, run);
    } catch (const PriceEngine::ConversionError& failure) {
        // The rows before keep their new prices; the status still names the failing row.
        finishRun(run);
        ShowMessage(failure.message, ApplicationTitle(), MessageIcon::Error);
        return;
    }
    finishRun(run);
    const auto records = [](int count) {
        return count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count);
    };
    showStatus(QStringLiteral("Ready: price changed in %1, no price in %2")
                   .arg(records(run.changed), records(run.withoutPrice)));
}

void TFormChangePrices::ChangeRowPrice(int row, Run& run)
{
    const QString record = Results::cell(RecordColumn, row);
    // A record without a price is counted and left as it is.
    if (!m_engine.findPrice(record)) {
        ++run.withoutPrice;
        return;
    }
    showStatus(QStringLiteral("Replacing price in row %1...").arg(row));
    m_engine.computeNewPrice();
    // Counted even when the record comes back unchanged, so the status counts every row whose
    // price was computed.
    ++run.changed;
    const QString changed = m_engine.replacePrice(record);
    // A record written back as it was keeps its bytes, and the undo step does not hold it.
    if (changed == record)
        return;
    // rows and records stay parallel: the i-th record is the new text of the i-th row, as UTF-8.
    run.rows.push_back(row);
    run.records.add(changed.toUtf8());
}

void TFormChangePrices::finishRun(Run& run)
{
    // Run on both the normal and the failing path, so rows changed before a failure are kept;
    // run.records is moved out and must not be used after.
    Results::changeRecords(windowTitle(), run.rows, std::move(run.records));
}

void TFormChangePrices::takeSettingsFromControls()
{
    PriceEngine::Settings& settings = m_engine.settings();
    using Operation = PriceEngine::Operation;
    // Percentage wins over whichever operation button is down; with none down the operation is
    // Division, as operationDown() also assumes.
    if (m_ui->radioPercentage->isChecked())
        settings.operation = Operation::Percentage;
    else if (m_ui->optOperationAddition->isChecked())
        settings.operation = Operation::Addition;
    else if (m_ui->optOperationSubtraction->isChecked())
        settings.operation = Operation::Subtraction;
    else if (m_ui->optOperationMultiplication->isChecked())
        settings.operation = Operation::Multiplication;
    else
        settings.operation = Operation::Division;
    settings.amountText = m_ui->txtAmount->text();
    settings.round = m_ui->chkRound->isChecked();
    settings.addFreeText = m_ui->chkFreeText->isChecked();
    settings.freeText = m_ui->txtFreeText->text();
}

void TFormChangePrices::radioPercentageClick()
{
    // The panel and each tool button are disabled one by one, and the label shows % instead of an
    // operation sign.
    m_ui->panelOperation->setEnabled(false);
    for (QToolButton* button : m_ui->panelOperation->findChildren<QToolButton*>())
        button->setEnabled(false);
    m_ui->lblOperation->setText(QStringLiteral("%"));
    m_ui->txtAmount->setFocus();
}

void TFormChangePrices::radioValueClick()
{
    m_ui->panelOperation->setEnabled(true);
    for (QToolButton* button : m_ui->panelOperation->findChildren<QToolButton*>())
        button->setEnabled(true);
    m_ui->lblOperation->setText(operationSymbol());
    m_ui->txtAmount->setFocus();
}

void TFormChangePrices::chkFreeTextClick()
{
    m_ui->txtFreeText->setEnabled(m_ui->chkFreeText->isChecked());
    if (m_ui->chkFreeText->isChecked())
        m_ui->txtFreeText->setFocus();
}

void TFormChangePrices::setOperationDown(QToolButton* button)
{
    button->setChecked(true);
    // The label follows the operation only while the operations can be chosen.
    if (button->isEnabled())
        m_ui->lblOperation->setText(operationSymbol());
}

QToolButton* TFormChangePrices::operationDown() const
{
    for (QToolButton* button : {m_ui->optOperationAddition, m_ui->optOperationSubtraction,
                                m_ui->optOperationMultiplication, m_ui->optOperationDivision}) {
        if (button->isChecked())
            return button;
    }
    // Division when no button is down, the same default takeSettingsFromControls() falls back to.
    return m_ui->optOperationDivision;
}

QString TFormChangePrices::operationSymbol() const
{
    const QToolButton* down = operationDown();
    if (down == m_ui->optOperationAddition)
        return QStringLiteral("+");
    if (down == m_ui->optOperationSubtraction)
        return QStringLiteral("-");
    if (down == m_ui->optOperationMultiplication)
        return QStringLiteral("x");
    return DivisionSign;
}

bool TFormChangePrices::operationShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    // Only the Alt bit is tested, so Alt together with other modifiers still counts.
    if (!(modifiers & Qt::AltModifier))
        return false;
    const bool keypad = modifiers & Qt::KeypadModifier;
    QToolButton* button = nullptr;
    if (key == Qt::Key_X || (key == Qt::Key_Asterisk && keypad))
        button = m_ui->optOperationMultiplication;
    else if (key == Qt::Key_Plus || key == Qt::Key_Equal)
        button = m_ui->optOperationAddition;
    else if (key == Qt::Key_Minus || key == Qt::Key_Underscore)
        button = m_ui->optOperationSubtraction;
    else if (key == Qt::Key_Slash || key == Qt::Key_Question)
        button = m_ui->optOperationDivision;
    if (!button)
        return false;
    // The button goes down even while the operations are disabled (Percentage chosen).
    setOperationDown(button);
    return true;
}

bool TFormChangePrices::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress &&
        (watched == this || isAncestorOf(qobject_cast<QWidget*>(watched)))) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key handled here returns true, so the control it was aimed at never sees it.
        if (operationShortcut(key->key(), key->modifiers()))
            return true;
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            CallHtmlHelp(parentWidget(), HelpContext, HelpContextPriceChange);
            return true;
        }
        // The amount box steps with the arrow keys as with its arrows.
        if (watched == m_ui->txtAmount && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // stepBy() keeps to the spin box range and emits valueChanged, which writes the new
            // number into the box.
            m_ui->updnAmount->stepBy(key->key() == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
