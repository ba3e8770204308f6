/*
 * Builds the Options dialog and moves option values between its controls, the program's live
 * settings and the options store. The constructor wires the buttons, reads the store once through
 * LoadOptions and fills the controls through ShowOptions. showEvent fills them again from the
 * current values each time the dialog opens. OK runs ApplyOptions, which pushes the controls into
 * Catalog, ConversionCache, KeywordManager and Results, then SaveOptions, then closes the dialog.
 * m_dialogFont and m_dialogCharset carry the font between ShowOptions, the font dialog and the
 * text fields.
 */
#include "tformoptions.h"

#include "ui_tformoptions.h"

#include "catalog.h"
#include "common.h"
#include "conversioncache.h"
#include "dialogservice.h"
#include "help.h"
#include "keywordmanager.h"
#include "optionsstore.h"
#include "registryerror.h"
#include "results.h"
#include "tkeyword.h"

#include <QFontInfo>
#include <QShortcut>

namespace {

// Needs at least one keyword box; the first box's font and visible-item count are what the dialog
// shows for all of them.
const TKeyword& firstKeywordBox()
{
    return *KeywordManager::controls().keywordBoxes[0];
}

// A font sized in pixels reports a point size of -1, so QFontInfo supplies the point size it
// actually resolves to.
int pointSizeOf(const QFont& font)
{
    return font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
}

// The byte value of '\n'; the New line radio button means this delimiter.
constexpr int NewLine = 10;

} // namespace

// setupUi must run before connectControls, and LoadOptions before ShowOptions, so the first
// filling shows the stored values.
TFormOptions::TFormOptions(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TFormOptions>())
{
    m_ui->setupUi(this);
    m_ui->cmdOK->setDefault(true);
    connectControls();
    LoadOptions();
    ShowOptions();
}

TFormOptions::~TFormOptions() = default;

void TFormOptions::connectControls()
{
    Ui::TFormOptions& ui = *m_ui;
    connect(ui.cmdOK, &QPushButton::clicked, this, &TFormOptions::cmdOKClick);
    connect(ui.cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui.cmdDefaults, &QPushButton::clicked, this, &TFormOptions::cmdDefaultsClick);
    connect(ui.cmdHelp, &QPushButton::clicked, this, &TFormOptions::cmdHelpClick);
    connect(ui.btnChangeFont, &QPushButton::clicked, this, &TFormOptions::btnChangeFontClick);
    connect(ui.cmdClearHistoryList, &QPushButton::clicked, this, &TFormOptions::cmdClearHistoryListClick);
    connect(ui.rdoOther, &QRadioButton::toggled, this, &TFormOptions::setDelimiterEditable);
    for (QCheckBox* box : {ui.chkSaveInfo, ui.chkSaveResultNum, ui.chkSaveFileName})
        connect(box, &QCheckBox::toggled, this, &TFormOptions::chkOutputEvent);
    // F1 opens this dialog's topic, not the help contents the main window's F1 shows.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TFormOptions::cmdHelpClick);
}

// Refilling on every show is what discards edits left with Cancel; each opening also returns to
// the catalog tab.
void TFormOptions::showEvent(QShowEvent* event)
{
    ShowHistoryTotal();
    ShowOptions();
    m_ui->pageControl->setCurrentWidget(m_ui->tabCatalog);
    QDialog::showEvent(event);
}

void TFormOptions::LoadOptions()
{
    ReadOptionsFromStore();
}

void TFormOptions::ShowOptions()
{
    Ui::TFormOptions& ui = *m_ui;
    ui.txtLineMaxSize->setValue(Catalog::maxLineLength());
    ui.txtRefreshRate->setValue(Catalog::refreshRate());
    ui.txtConversionCache->setValue(ConversionCache::limitMegabytes());
    ui.chkIndexCatalogs->setChecked(Catalog::indexing());
    ui.txtLineDelimiter->setValue(Catalog::lineDelimiter());
    // A delimiter of 10 checks New line and disables the spin box; any other value, e.g. 59,
    // checks Other and leaves the spin box editable showing 59.
    const bool newLine = Catalog::lineDelimiter() == NewLine;
    (newLine ? ui.rdoNewLine : ui.rdoOther)->setChecked(true);
    setDelimiterEditable(!newLine);

    m_dialogFont = firstKeywordBox().font();
    // Only the low byte is kept, e.g. 0x1FF shows as 255.
    m_dialogCharset = KeywordManager::keywordCharset() & 0xFF;
    ui.txtFontName->setText(m_dialogFont.family());
    ui.txtFontSize->setText(QString::number(pointSizeOf(m_dialogFont)));
    ui.txtFontCharset->setText(QString::number(m_dialogCharset));

    ui.txtHistoryListMax->setValue(firstKeywordBox().maxVisibleItems());

    ui.chkSaveInfo->setChecked(Results::saveSearchInfo);
    ui.chkSaveResultNum->setChecked(Results::saveResultNumber);
    ui.chkSaveFileName->setChecked(Results::saveFileName);
    // setChecked emits toggled only when the state changes, so the sample is rebuilt here
    // explicitly.
    chkOutputEvent();
}

void TFormOptions::ApplyOptions()
{
    const Ui::TFormOptions& ui = *m_ui;
    // With New line chosen, the spin box's value is ignored and 10 is used.
    const int delimiter = ui.rdoOther->isChecked() ? ui.txtLineDelimiter->value() : NewLine;
    // A refusal stops at that setter, so the setters after it in this block are not applied
    // either.
    try {
        Catalog::setRefreshRate(ui.txtRefreshRate->value());
        Catalog::setMaxLineLength(ui.txtLineMaxSize->value());
        Catalog::setLineDelimiter(delimiter);
    } catch (const OptionsExceededException&) {
        // The spin boxes keep their ranges, so this is a value the catalogs refuse: keep theirs.
    }
    // These run whether or not the catalog setters above threw.
    ConversionCache::setLimitMegabytes(ui.txtConversionCache->value());
    Catalog::setIndexing(ui.chkIndexCatalogs->isChecked());

    bool charsetOk = false;
    bool sizeOk = false;
    const int charset = ui.txtFontCharset->text().toInt(&charsetOk);
    const int size = ui.txtFontSize->text().toInt(&sizeOk);
    // The font changes only when both fields parse as whole numbers; a size such as "10pt" leaves
    // the keyword font as it was.
    if (charsetOk && sizeOk)
        KeywordManager::setKeywordFont(ui.txtFontName->text(), size, charset);

    KeywordManager::setHistoryMax(ui.txtHistoryListMax->value());

    Results::saveSearchInfo = ui.chkSaveInfo->isChecked();
    Results::saveResultNumber = ui.chkSaveResultNum->isChecked();
    Results::saveFileName = ui.chkSaveFileName->isChecked();
}

void TFormOptions::SaveOptions()
{
    // The store error is caught here, so cmdOKClick still closes the dialog after the message.
    try {
        WriteOptionsToStore();
    } catch (const RegistryError& error) {
        ShowMessage(error.message(), ApplicationTitle(), MessageIcon::Information);
    }
}

void TFormOptions::cmdOKClick()
{
    // Apply comes before save, and accept runs even when the store could not be written.
    ApplyOptions();
    SaveOptions();
    accept();
}

void TFormOptions::cmdDefaultsClick()
{
    Ui::TFormOptions& ui = *m_ui;
    // Only the controls change; nothing reaches the program until OK. Checking rdoNewLine unchecks
    // rdoOther, which disables the delimiter box.
    ui.txtLineMaxSize->setValue(2048);
    ui.txtRefreshRate->setValue(2000);
    ui.txtConversionCache->setValue(ConversionCache::DefaultLimitMegabytes);
    ui.chkIndexCatalogs->setChecked(true);
    ui.txtLineDelimiter->setValue(NewLine);
    ui.rdoNewLine->setChecked(true);
    ui.txtFontName->setText(QStringLiteral("System"));
    ui.txtFontSize->setText(QStringLiteral("10"));
    ui.txtFontCharset->setText(QStringLiteral("1"));
    ui.txtHistoryListMax->setValue(8);
    ui.chkSaveInfo->setChecked(true);
    ui.chkSaveResultNum->setChecked(true);
    ui.chkSaveFileName->setChecked(true);
}

void TFormOptions::cmdHelpClick()
{
    // The topic window belongs to this dialog, so it takes input while the dialog is modal.
    CallHtmlHelp(this, HelpContext, HelpContextOptions);
}

void TFormOptions::btnChangeFontClick()
{
    const auto font = DialogService::instance().chooseFont(m_dialogFont, QStringLiteral("Font"));
    // An empty result means the font dialog was cancelled; the fields stay as they are.
    if (!font)
        return;
    m_dialogFont = *font;
    m_ui->txtFontName->setText(m_dialogFont.family());
    m_ui->txtFontSize->setText(QString::number(pointSizeOf(m_dialogFont)));
    // The charset field is reset to the value from ShowOptions, discarding a hand-edited charset.
    m_ui->txtFontCharset->setText(QString::number(m_dialogCharset));
    m_ui->txtHistoryListMax->setFocus();
}

void TFormOptions::cmdClearHistoryListClick()
{
    // Clearing takes effect at once; Cancel does not bring the history back.
    KeywordManager::clearHistory();
    ShowHistoryTotal();
}

void TFormOptions::ShowHistoryTotal()
{
    m_ui->txtItems->setText(QString::number(KeywordManager::historyTotal()));
}

void TFormOptions::chkOutputEvent()
{
    const Ui::TFormOptions& ui = *m_ui;
    // With only the file name box checked, the sample is two lines reading "file.txt Sample text
    // line".
    QStringList lines;
    if (ui.chkSaveInfo->isChecked())
        lines << QStringLiteral("{Date: 15/Apr/2002 13:04:50} {Keywords: 'test' []}");
    for (const QString& number : {QStringLiteral("1 "), QStringLiteral("2 ")}) {
        QString line = ui.chkSaveResultNum->isChecked() ? number : QString();
        if (ui.chkSaveFileName->isChecked())
            line += QStringLiteral("file.txt ");
        lines << line + QStringLiteral("Sample text line");
    }
    ui.memoSample->setPlainText(lines.join(QLatin1Char('\n')));
    // The cursor goes to the start so the top of the sample is in view.
    QTextCursor start = ui.memoSample->textCursor();
    start.movePosition(QTextCursor::Start);
    ui.memoSample->setTextCursor(start);
}

void TFormOptions::setDelimiterEditable(bool editable)
{
    m_ui->txtLineDelimiter->setEnabled(editable);
}
