/*
 * Builds the help viewer: a QTextBrowser below a row of Back, Forward and Contents tool buttons.
 * The browser's history signals enable and disable Back and Forward, and each change of page
 * retitles the window from the page's own title. showPage loads a local file and brings the window
 * forward; Contents goes to the page given to setContentsPage and does nothing until one is given.
 */
#include "helpwindow.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Wide enough for the pages' tables without a horizontal scroll bar on a small screen.
constexpr QSize initialSize(640, 560);
constexpr QSize minimumUsableSize(320, 240);

// The icon comes from the parent's style, so parent must not be null; auto-raise draws the button
// flat until the pointer is over it.
QToolButton* makeButton(const QString& text, QStyle::StandardPixmap icon, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    return button;
}

} // namespace

HelpWindow::HelpWindow(QWidget* owner)
    : QWidget(owner, Qt::Window), m_browser(new QTextBrowser(this)),
      m_backButton(makeButton(tr("Back"), QStyle::SP_ArrowBack, this)),
      m_forwardButton(makeButton(tr("Forward"), QStyle::SP_ArrowForward, this)),
      m_contentsButton(makeButton(tr("Contents"), QStyle::SP_DirHomeIcon, this))
{
    setWindowTitle(tr("Tolvane Desk Help"));
    // Help left open must not keep the program running once the main window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Links inside the help open in the browser itself; links to other sites go to the desktop's
    // browser.
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(true);

    m_backButton->setShortcut(QKeySequence::Back);
    m_forwardButton->setShortcut(QKeySequence::Forward);
    // Both start disabled: the browser reports history only when it changes, so nothing else would
    // disable them before the first page.
    m_backButton->setEnabled(false);
    m_forwardButton->setEnabled(false);

    connect(m_backButton, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forwardButton, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_contentsButton, &QToolButton::clicked, this, &HelpWindow::goToContents);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_backButton, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forwardButton, &QToolButton::setEnabled);
    // The title follows every page change, from a button, a link or showPage.
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::updateTitle);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_backButton);
    buttons->addWidget(m_forwardButton);
    buttons->addWidget(m_contentsButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);

    setMinimumSize(minimumUsableSize);
    resize(initialSize);
}

void HelpWindow::showPage(const QString& path)
{
    // Each page set here joins the browser's history, so Back becomes usable from the second page
    // on.
    m_browser->setSource(QUrl::fromLocalFile(path));
    show();
    raise();
    activateWindow();
}

QUrl HelpWindow::currentPage() const
{
    return m_browser->source();
}

void HelpWindow::goToContents()
{
    // Until setContentsPage has been called the URL is invalid and the button does nothing.
    if (m_contentsPage.isValid())
        m_browser->setSource(m_contentsPage);
}

void HelpWindow::updateTitle()
{
    const QString page = m_browser->documentTitle();
    // A page titled "Options" gives "Tolvane Desk Help - Options"; a page with no title keeps the
    // plain name.
    setWindowTitle(page.isEmpty() ? tr("Tolvane Desk Help") : tr("Tolvane Desk Help - %1").arg(page));
}
