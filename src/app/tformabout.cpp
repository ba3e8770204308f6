#include "tformabout.h"

#include "ui_tformabout.h"

#include "common.h"
#include "programicon.h"

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TFormAbout>())
{
    m_ui->setupUi(this);
    m_ui->ProgramIcon->setPixmap(ProgramIconPixmap(QSize(80, 80)));
    QFont name(QStringLiteral("Tahoma"));
    name.setPixelSize(32);
    m_ui->ProductName->setFont(name);
    QFont os(QStringLiteral("Tahoma"));
    os.setPixelSize(13);
    m_ui->lblOS->setFont(os);
    QFont version = font();
    version.setPixelSize(12);
    m_ui->lblVersion->setFont(version);
    m_ui->lblVersion->setText(QStringLiteral("version ") + VersionString());

    // Close is the button Enter presses (the links take the focus only by Tab); Esc closes any dialog.
    m_ui->cmdClose->setDefault(true);
    m_ui->cmdClose->setFocus();
    connect(m_ui->cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->lblEmail, &LinkLabel::clicked, this, &TFormAbout::lblEmailClick);
    connect(m_ui->lblWWW, &LinkLabel::clicked, this, &TFormAbout::lblWWWClick);
}

TFormAbout::~TFormAbout() = default;

QString TFormAbout::emailLink() const
{
    return QStringLiteral("mailto:") + m_ui->lblEmail->text() + QStringLiteral("?subject=Tolvane");
}

QString TFormAbout::webLink() const
{
    return m_ui->lblWWW->text();
}

void TFormAbout::lblEmailClick()
{
    // The box closes whether or not the desktop could start a mail program; a failure has been
    // reported by then.
    OpenInShell(emailLink(), false);
    reject();
}

void TFormAbout::lblWWWClick()
{
    OpenInShell(webLink(), false);
    reject();
}
