/*
 * Builds and runs the print settings dialog. The constructor fills the combo boxes, whose indices
 * are the values of the option enums, and wires the buttons. setOptions copies a PrintOptions into
 * the controls, and options reads the controls back field by field. Fonts are held in members
 * rather than in controls: they are changed through the dialog service's font chooser and
 * described in labels. Preview and Defaults act on the current controls without closing the
 * dialog.
 */
#include "tformprintsettings.h"

#include "dialogservice.h"
#include "ui_tformprintsettings.h"

#include <QFontInfo>

namespace {

// Each item's index is the PagePosition value it stands for, because setOptions and options cast
// between the two.
void fillPositions(QComboBox* box)
{
    box->addItems({QStringLiteral("None"), QStringLiteral("Top left"), QStringLiteral("Top center"),
                   QStringLiteral("Top right"), QStringLiteral("Bottom left"),
                   QStringLiteral("Bottom center"), QStringLiteral("Bottom right")});
}

// A box with no selection has index -1, which is read as the enum's value 0.
template <typename Enum> Enum chosen(const QComboBox* box)
{
    return Enum(std::max(0, box->currentIndex()));
}

} // namespace

TFormPrintSettings::TFormPrintSettings(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFormPrintSettings>())
{
    // setupUi has to run first, because the combo boxes filled below come from it.
    m_ui->setupUi(this);
    // Each item's index here is the PrintBorders value it stands for.
    m_ui->cmbBorders->addItems({QStringLiteral("None"), QStringLiteral("Grid"), QStringLiteral("Around"),
                                QStringLiteral("Horizontal lines"), QStringLiteral("Vertical lines"),
                                QStringLiteral("Around and horizontal lines"),
                                QStringLiteral("Around and vertical lines")});
    for (QComboBox* box : {m_ui->cmbDatePosition, m_ui->cmbTimePosition, m_ui->cmbHeaderPosition,
                           m_ui->cmbFooterPosition, m_ui->cmbPageNumberPosition})
        fillPositions(box);
    m_ui->cmbTitleAlignment->addItems(
        {QStringLiteral("None"), QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});

    // OK and Cancel end exec with Accepted or Rejected, and showSettings checks which one.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ui->cmdPreview, &QPushButton::clicked, this, &TFormPrintSettings::cmdPreviewClick);
    connect(m_ui->cmdDefaults, &QPushButton::clicked, this, &TFormPrintSettings::cmdDefaultsClick);
    // Each font button edits its own member font and refreshes the label that names it. The font
    // dialog's title tells the user which font is being chosen.
    connect(m_ui->cmdGridFont, &QPushButton::clicked, this,
            [this] { chooseFont(m_gridFont, m_ui->lblGridFont, QStringLiteral("Cell Font")); });
    connect(m_ui->cmdCaptionFont, &QPushButton::clicked, this,
            [this] { chooseFont(m_captionFont, m_ui->lblCaptionFont, QStringLiteral("Caption Font")); });
    connect(m_ui->cmdHeaderFont, &QPushButton::clicked, this, [this] {
        chooseFont(m_headerFont, m_ui->lblHeaderFont, QStringLiteral("Header and Footer Font"));
    });
    connect(m_ui->cmdTitleFont, &QPushButton::clicked, this,
            [this] { chooseFont(m_titleFont, m_ui->lblTitleFont, QStringLiteral("Title Font")); });
    // Until setOptions is called by a caller, the controls show the defaults of PrintOptions.
    setOptions(PrintOptions());
}

TFormPrintSettings::~TFormPrintSettings() = default;

void TFormPrintSettings::setOptions(const PrintOptions& o)
{
    Ui::TFormPrintSettings& ui = *m_ui;
    ui.cmbBorders->setCurrentIndex(int(o.borders));
    ui.txtBorderWidth->setValue(o.borderWidthMm);
    ui.chkRepeatCaptions->setChecked(o.repeatCaptions);
    ui.chkFitToPage->setChecked(o.fitToPage);
    ui.chkWrapRecords->setChecked(o.wrapRecords);
    ui.chkHighlightMatches->setChecked(o.highlightMatches);
    m_gridFont = o.gridFont;
    m_captionFont = o.captionFont;
    m_headerFont = o.headerFont;
    m_titleFont = o.titleFont;
    showFont(ui.lblGridFont, m_gridFont);
    showFont(ui.lblCaptionFont, m_captionFont);
    showFont(ui.lblHeaderFont, m_headerFont);
    showFont(ui.lblTitleFont, m_titleFont);
    ui.cmbDatePosition->setCurrentIndex(int(o.datePosition));
    ui.txtDateFormat->setText(o.dateFormat);
    ui.cmbTimePosition->setCurrentIndex(int(o.timePosition));
    ui.txtTimeFormat->setText(o.timeFormat);
    ui.cmbTitleAlignment->setCurrentIndex(int(o.titleAlignment));
    // The title is multi-line plain text, while the header and footer are single lines.
    ui.txtTitle->setPlainText(o.title);
    ui.cmbHeaderPosition->setCurrentIndex(int(o.headerPosition));
    ui.txtHeader->setText(o.header);
    ui.cmbFooterPosition->setCurrentIndex(int(o.footerPosition));
    ui.txtFooter->setText(o.footer);
    ui.cmbPageNumberPosition->setCurrentIndex(int(o.pageNumberPosition));
    ui.txtPageNumberPrefix->setText(o.pageNumberPrefix);
    ui.txtPageNumberSeparator->setText(o.pageNumberSeparator);
    ui.chkPageCountShown->setChecked(o.pageCountShown);
    ui.txtLeftMargin->setValue(o.leftMarginMm);
    ui.txtRightMargin->setValue(o.rightMarginMm);
    ui.txtTopMargin->setValue(o.topMarginMm);
    ui.txtBottomMargin->setValue(o.bottomMarginMm);
    ui.txtHeaderMargin->setValue(o.headerMarginMm);
    ui.txtFooterMargin->setValue(o.footerMarginMm);
    ui.txtRowSpacing->setValue(o.rowSpacingMm);
    ui.txtColumnSpacing->setValue(o.columnSpacingMm);
    ui.txtTitleSpacing->setValue(o.titleSpacingMm);
    // Both radio buttons are set, so the pair shows the orientation whichever button was checked
    // before.
    ui.rdoLandscape->setChecked(o.landscape);
    ui.rdoPortrait->setChecked(!o.landscape);
}

PrintOptions TFormPrintSettings::options() const
{
    const Ui::TFormPrintSettings& ui = *m_ui;
    // Starts from a default PrintOptions, so any field not read from a control keeps its default.
    PrintOptions o;
    o.borders = chosen<PrintBorders>(ui.cmbBorders);
    o.borderWidthMm = ui.txtBorderWidth->value();
    o.repeatCaptions = ui.chkRepeatCaptions->isChecked();
    o.fitToPage = ui.chkFitToPage->isChecked();
    o.wrapRecords = ui.chkWrapRecords->isChecked();
    o.highlightMatches = ui.chkHighlightMatches->isChecked();
    o.gridFont = m_gridFont;
    o.captionFont = m_captionFont;
    o.headerFont = m_headerFont;
    o.titleFont = m_titleFont;
    // All five position boxes decode through the same PagePosition order that fillPositions laid
    // out.
    o.datePosition = chosen<PagePosition>(ui.cmbDatePosition);
    o.dateFormat = ui.txtDateFormat->text();
    o.timePosition = chosen<PagePosition>(ui.cmbTimePosition);
    o.timeFormat = ui.txtTimeFormat->text();
    o.titleAlignment = chosen<TitleAlignment>(ui.cmbTitleAlignment);
    o.title = ui.txtTitle->toPlainText();
    o.headerPosition = chosen<PagePosition>(ui.cmbHeaderPosition);
    o.header = ui.txtHeader->text();
    o.footerPosition = chosen<PagePosition>(ui.cmbFooterPosition);
    o.footer = ui.txtFooter->text();
    o.pageNumberPosition = chosen<PagePosition>(ui.cmbPageNumberPosition);
    o.pageNumberPrefix = ui.txtPageNumberPrefix->text();
    o.pageNumberSeparator = ui.txtPageNumberSeparator->text();
    o.pageCountShown = ui.chkPageCountShown->isChecked();
    o.leftMarginMm = ui.txtLeftMargin->value();
    o.rightMarginMm = ui.txtRightMargin->value();
    o.topMarginMm = ui.txtTopMargin->value();
    o.bottomMarginMm = ui.txtBottomMargin->value();
    o.headerMarginMm = ui.txtHeaderMargin->value();
    o.footerMarginMm = ui.txtFooterMargin->value();
    o.rowSpacingMm = ui.txtRowSpacing->value();
    o.columnSpacingMm = ui.txtColumnSpacing->value();
    o.titleSpacingMm = ui.txtTitleSpacing->value();
    // Portrait is read as "not landscape"; rdoPortrait itself is never consulted.
    o.landscape = ui.rdoLandscape->isChecked();
    return o;
}

void TFormPrintSettings::cmdPreviewClick()
{
    // Does nothing until setPreview has supplied a handler. The settings dialog stays open while
    // the preview runs.
    if (m_preview)
        m_preview(options());
}

void TFormPrintSettings::cmdDefaultsClick()
{
    // Only the controls are reset; the stored choices change only if the dialog is then accepted.
    setOptions(PrintOptions());
}

void TFormPrintSettings::chooseFont(QFont& font, QLabel* label, const QString& title)
{
    // A cancelled font dialog returns an empty optional, which leaves both the font and its label
    // as they were.
    if (const std::optional<QFont> picked = DialogService::instance().chooseFont(font, title)) {
        font = *picked;
        showFont(label, font);
    }
}

void TFormPrintSettings::showFont(QLabel* label, const QFont& font)
{
    // The face the platform will really use, as a missing one is replaced.
    const QFontInfo used(font);
    // The family shown is the resolved one, but the size is the requested one. For example, a
    // missing face asked for at 10.5 pt shows the substitute's name with 10.5 pt.
    QString text = QStringLiteral("%1, %2 pt").arg(used.family()).arg(font.pointSizeF());
    if (font.bold())
        text += QStringLiteral(", bold");
    if (font.italic())
        text += QStringLiteral(", italic");
    label->setText(text);
}
