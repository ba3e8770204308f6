/*
 * Shows a laid-out GridPrinter one page at a time, with first, previous, next and last buttons, a
 * page spin box, Page Up and Page Down, and a print button when a print action is given. Every way
 * of moving goes through setCurrentPage, which clamps the page, hands it to the inner PageView and
 * calls updateControls to sync the spin box and buttons. fitWidth sizes the view either to the
 * viewport's width or so the whole page fits its height, and each resize reapplies it once the
 * layout has run. The printer is held by reference, so it must outlive the dialog.
 */
#include "printpreviewdialog.h"

#include "gridprinter.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

// The page itself, scaled from units to the widget's width.
class PrintPreviewDialog::PageView final : public QWidget
{
public:
    // paintEvent fills the whole widget white itself, so no background fill is needed first.
    explicit PageView(const GridPrinter& printer) : m_printer(printer) { setAutoFillBackground(false); }

    void setPage(int page)
    {
        m_page = page;
        update();
    }

    // The page's size on screen for a given width.
    QSize pageSize(int width) const
    {
        const QSizeF paper = m_printer.paperSize();
        if (paper.width() <= 0)
            return {width, width};
        // The height keeps the paper's proportions: paper 6000 wide and 8485 high at width 400
        // gives 565. A printer not yet laid out has zero width and gets a square.
        return {width, int(width * paper.height() / paper.width())};
    }

    // Counts the paint events that reached paintPage; pagesPainted reports it.
    int painted = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::darkGray);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const QSizeF paper = m_printer.paperSize();
        if (paper.width() <= 0)
            return;
        // One scale factor for both axes maps the paper's width onto the widget's: paper 6000 wide
        // in a 400-pixel widget draws at 1/15.
        const double scale = width() / paper.width();
        painter.scale(scale, scale);
        m_printer.paintPage(painter, m_page);
        ++painted;
    }

private:
    const GridPrinter& m_printer;
    int m_page = 0;
};

namespace {

QToolButton* toolButton(const QString& text, const QString& tip)
{
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

PrintPreviewDialog::PrintPreviewDialog(const GridPrinter& printer, std::function<bool()> print,
                                       QWidget* parent)
    : QDialog(parent), m_printer(printer), m_printAction(std::move(print))
{
    setWindowTitle(QStringLiteral("Print Preview"));
    m_first = toolButton(QStringLiteral("|<"), QStringLiteral("First page"));
    m_previous = toolButton(QStringLiteral("<"), QStringLiteral("Previous page"));
    m_next = toolButton(QStringLiteral(">"), QStringLiteral("Next page"));
    m_last = toolButton(QStringLiteral(">|"), QStringLiteral("Last page"));
    m_pageBox = new QSpinBox;
    // The range is at least 1 even when the printer reports no pages, so the spin box is never
    // empty.
    m_pageBox->setRange(1, std::max(1, printer.pageCount()));
    m_pageBox->setAccelerated(true);
    m_pageCount = new QLabel(QStringLiteral("of %1").arg(printer.pageCount()));
    m_fitWidth =
        toolButton(QStringLiteral("Fit &Width"), QStringLiteral("Fit the page to the window's width"));
    m_fitWidth->setCheckable(true);
    m_print = toolButton(QStringLiteral("&Print..."), QStringLiteral("Print the results"));
    // Without a print action the button is hidden, leaving only page navigation and Close.
    m_print->setVisible(bool(m_printAction));
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close);

    auto* bar = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_pageBox),
          static_cast<QWidget*>(m_pageCount), static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_last),
          static_cast<QWidget*>(m_fitWidth)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(m_print);
    bar->addWidget(close);

    m_view = new PageView(printer);
    m_scroll = new QScrollArea;
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    resize(620, 760);

    connect(m_first, &QToolButton::clicked, this, [this] { setCurrentPage(0); });
    connect(m_previous, &QToolButton::clicked, this, [this] { setCurrentPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setCurrentPage(m_page + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { setCurrentPage(m_printer.pageCount() - 1); });
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { setCurrentPage(page - 1); });
    connect(m_fitWidth, &QToolButton::toggled, this, &PrintPreviewDialog::fitWidth);
    // A print action that returns true closes the dialog as accepted; false leaves the preview
    // open.
    connect(m_print, &QToolButton::clicked, this, [this] {
        if (m_printAction && m_printAction())
            accept();
    });
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fitWidth(false);
    // Syncs the spin box and buttons with page 0 before the dialog is shown.
    updateControls();
}

PrintPreviewDialog::~PrintPreviewDialog() = default;

int PrintPreviewDialog::pagesPainted() const
{
    return m_view->painted;
}

void PrintPreviewDialog::setCurrentPage(int page)
{
    // Clamping lets the previous and next buttons and the keys ask past either end; the early
    // return also compares the spin box, so a box out of step with m_page is still brought back.
    page = std::clamp(page, 0, std::max(0, m_printer.pageCount() - 1));
    if (page == m_page && m_pageBox->value() == page + 1)
        return;
    m_page = page;
    m_view->setPage(page);
    updateControls();
}

void PrintPreviewDialog::updateControls()
{
    // Blocking signals keeps setValue from emitting valueChanged back into setCurrentPage.
    const QSignalBlocker blocker(m_pageBox);
    m_pageBox->setValue(m_page + 1);
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < m_printer.pageCount());
    m_last->setEnabled(m_page + 1 < m_printer.pageCount());
}

void PrintPreviewDialog::fitWidth(bool fit)
{
    // The whole page in the window's height, or the window's width with the page scrolling.
    m_scroll->setWidgetResizable(false);
    const QSize room = m_scroll->viewport()->size() - QSize(16, 16);
    QSize size = m_view->pageSize(std::max(100, room.width()));
    if (!fit && size.height() > room.height() && room.height() > 100)
        size = m_view->pageSize(std::max(50, room.width() * room.height() / std::max(1, size.height())));
    m_view->resize(size);
}

void PrintPreviewDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_PageDown) {
        setCurrentPage(m_page + 1);
        return;
    }
    if (event->key() == Qt::Key_PageUp) {
        setCurrentPage(m_page - 1);
        return;
    }
    QDialog::keyPressEvent(event);
}

void PrintPreviewDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The scroll area takes its new size only when the layout has run.
    QMetaObject::invokeMethod(
        this, [this] { fitWidth(m_fitWidth->isChecked()); }, Qt::QueuedConnection);
}
