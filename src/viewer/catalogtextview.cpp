/*
 * Shows a window of catalog lines as read-only, unwrapped text, with catalog line numbers painted
 * in a margin widget at the left of the viewport. showLines replaces the text and clears the mark.
 * markLine then highlights one block and centers it. The margin reads m_firstLine and m_markedLine
 * each time it paints. The view reserves the margin's width through viewport margins and keeps the
 * margin over contentsRect, while updateRequest keeps it in step with the scrolled text.
 */
#include "catalogtextview.h"

#include <QPainter>
#include <QTextBlock>

// The margin only hands its painting to the view, which knows where each block is drawn.
class CatalogTextView::NumberMargin final : public QWidget
{
public:
    explicit NumberMargin(CatalogTextView* view) : QWidget(view), m_view(view) {}
    QSize sizeHint() const override { return {m_view->marginWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_view->paintMargin(event); }

private:
    CatalogTextView* m_view;
};

CatalogTextView::CatalogTextView(QWidget* parent) : QPlainTextEdit(parent), m_margin(new NumberMargin(this))
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWordWrapMode(QTextOption::NoWrap);
    // The marked line can be put in the middle even near the end of the text.
    setCenterOnScroll(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // updateRequest reports either a scroll by dy or a repainted strip of the viewport; the margin
    // scrolls its pixels by the same amount or repaints the same rows, so each number stays beside
    // its block.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy != 0)
            m_margin->scroll(0, dy);
        else
            m_margin->update(0, rect.y(), m_margin->width(), rect.height());
    });
    updateMarginWidth();
}

void CatalogTextView::showLines(const QStringList& lines, qint64 firstLine)
{
    m_firstLine = firstLine;
    // Clearing the mark and the highlight before the new text keeps a number from the previous
    // window from showing bold; 0 stands for no mark, as the test in showEvent takes it.
    m_markedLine = 0;
    setExtraSelections({});
    setPlainText(lines.join(QLatin1Char('\n')));
    // The width depends on the digits of the last number, so it is recomputed for each new text.
    updateMarginWidth();
}

bool CatalogTextView::markLine(qint64 line)
{
    const qint64 index = line - m_firstLine;
    if (index < 0 || index >= document()->blockCount())
        return false;
    const QTextBlock block = document()->findBlockByNumber(int(index));
    QTextCursor cursor(block);
    // The text cursor has to sit on the block, because centerCursor centers whatever the cursor is
    // on.
    setTextCursor(cursor);
    QTextEdit::ExtraSelection mark;
    mark.cursor = cursor;
    mark.format.setBackground(palette().color(QPalette::Highlight));
    mark.format.setForeground(palette().color(QPalette::HighlightedText));
    // FullWidthSelection paints the highlight across the whole viewport width, not only under the
    // characters.
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    setExtraSelections({mark});
    centerCursor();
    m_markedLine = line;
    // The whole margin repaints, so the previously marked number loses its bold and the new one
    // gains it.
    m_margin->update();
    return true;
}

void CatalogTextView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // The margin is a child of the view, not of the viewport, so after each resize it has to be
    // placed over the strip that the viewport margin leaves free.
    m_margin->setGeometry(QRect(area.left(), area.top(), marginWidth(), area.height()));
}

void CatalogTextView::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    // A line marked before the view had its size was put in the middle of no height.
    if (m_markedLine > 0)
        centerCursor();
}

int CatalogTextView::marginWidth() const
{
    // With firstLine 1001 and 50 blocks, the last number is 1050, which has four digits, so the
    // width is 12 pixels plus four advances of '9'; qMax keeps a zero block count from going below
    // firstLine.
    const qint64 last = m_firstLine + qMax(0, document()->blockCount() - 1);
    const int digits = int(QString::number(last).size());
    return 12 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void CatalogTextView::updateMarginWidth()
{
    setViewportMargins(marginWidth(), 0, 0, 0);
    const QRect area = contentsRect();
    m_margin->setGeometry(QRect(area.left(), area.top(), marginWidth(), area.height()));
}

void CatalogTextView::paintMargin(QPaintEvent* event)
{
    QPainter painter(m_margin);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    QTextBlock block = firstVisibleBlock();
    // Block geometry is in document coordinates; adding contentOffset turns it into viewport
    // coordinates, which match the margin's because both start at the top of contentsRect.
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    // The 6 pixels leave a gap between the right-aligned numbers and the text.
    const int width = m_margin->width() - 6;
    const int height = fontMetrics().height();
    // Drawing starts at the first visible block and stops at the first block below the rectangle
    // to repaint; blocks whose rows end above it are skipped.
    while (block.isValid() && top <= event->rect().bottom()) {
        const qint64 line = m_firstLine + block.blockNumber();
        if (block.isVisible() && top + height >= event->rect().top()) {
            QFont font = painter.font();
            font.setBold(line == m_markedLine);
            painter.setFont(font);
            painter.setPen(
                palette().color(line == m_markedLine ? QPalette::WindowText : QPalette::PlaceholderText));
            painter.drawText(0, int(top), width, height, Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(line));
        }
        top += blockBoundingRect(block).height();
        block = block.next();
    }
}
