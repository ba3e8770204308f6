/*
 * Prints the results grid in units of UnitsPerInch to the inch. The constructor makes a font band
 * for the grid, captions, margin texts and title; layOut() turns the paper size and millimetre
 * options into margins, column edges and body heights and has PrintPagination split the rows into
 * pages. print() scales the painter from units to printer resolution and paints the chosen pages,
 * each with its margin texts, the title on page 0, captions on page 0 or on every page when
 * repeated, its rows and borders. Pages are painted only after layOut().
 */
#include "gridprinter.h"

#include "highlightcolour.h"
#include "pagetexts.h"
#include "resultsmodel.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// A font whose pixel size is its point size in units: at 720 units an inch a point is ten units.
QFont unitFont(const QFont& font)
{
    QFont scaled = font;
    // A font sized in pixels has no point size (pointSizeF() is -1) and prints as 8 points.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 8;
    // With UnitsPerInch at 720, a 10-point font gets 10 × 720 / 72 = 100 units; never below 1.
    scaled.setPixelSize(std::max(1, int(std::lround(points * GridPrinter::UnitsPerInch / 72))));
    // Hinting tuned for screen pixels would bend the layout at printer sizes. Without shaping a
    // line is as wide as its characters' advances, as the line breaking measures it, and no
    // ligature turns "fi" into one glyph that a search in the printed file would miss.
    scaled.setHintingPreference(QFont::PreferNoHinting);
    scaled.setStyleStrategy(QFont::PreferNoShaping);
    return scaled;
}

constexpr std::array<PagePosition, 3> TopPlaces{PagePosition::TopLeft, PagePosition::TopCenter,
                                                PagePosition::TopRight};
constexpr std::array<PagePosition, 3> BottomPlaces{PagePosition::BottomLeft, PagePosition::BottomCenter,
                                                   PagePosition::BottomRight};
constexpr std::array<Qt::Alignment, 3> PlaceAlignment{Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};

} // namespace

GridPrinter::GridPrinter(const ResultsModel& model, const PrintOptions& options,
                         const QList<PrintColumn>& columns, double screenDpi, const QDateTime& printedAt)
    : m_model(model), m_options(options), m_columns(columns), m_screenDpi(screenDpi > 0 ? screenDpi : 96),
      m_printedAt(printedAt)
{
    m_grid = bandFor(options.gridFont);
    m_caption = bandFor(options.captionFont);
    m_margin = bandFor(options.headerFont);
    m_title = bandFor(options.titleFont);
    const QFontMetricsF metrics(m_grid.font);
    // The metrics are captured by value, so the measure outlives the constructor; each character
    // is measured with the grid font.
    m_wrap = std::make_unique<TextWrap>(
        [metrics](QStringView ch) { return metrics.horizontalAdvance(ch.toString()); });
    // With no title alignment or an empty title, m_titleLines stays empty, so the title takes no
    // room and nothing is drawn.
    if (options.titleAlignment != TitleAlignment::None && !options.title.isEmpty())
        m_titleLines = options.title.split(QLatin1Char('\n'));
}

GridPrinter::~GridPrinter() = default;

GridPrinter::Band GridPrinter::bandFor(const QFont& font)
{
    Band band;
    band.font = unitFont(font);
    const QFontMetricsF metrics(band.font);
    band.lineHeight = metrics.height();
    band.ascent = metrics.ascent();
    return band;
}

void GridPrinter::layOut(const QSizeF& paperPoints)
{
    // Paper size in points times UnitsPerInch / 72; all later lengths are units, the millimetre
    // options converted by unitsFromMm().
    m_paper = paperPoints * (UnitsPerInch / 72);
    m_left = unitsFromMm(m_options.leftMarginMm);
    // The right edge stays at least one unit past the left, so the width is positive even when the
    // margins overlap.
    m_right = std::max(m_left + 1, m_paper.width() - unitsFromMm(m_options.rightMarginMm));
    m_cellPadding = unitsFromMm(m_options.columnSpacingMm);
    m_rowPadding = unitsFromMm(m_options.rowSpacingMm);

    // The header and footer bands push the rows away from the edges when they would overlap them.
    const PageTexts texts(m_options, 1, 1, m_printedAt);
    const double gap = unitsFromMm(1);
    m_bodyTop = unitsFromMm(m_options.topMarginMm);
    if (texts.anyAtTop())
        m_bodyTop = std::max(m_bodyTop, unitsFromMm(m_options.headerMarginMm) + m_margin.lineHeight + gap);
    m_bodyBottom = m_paper.height() - unitsFromMm(m_options.bottomMarginMm);
    if (texts.anyAtBottom())
        m_bodyBottom = std::min(m_bodyBottom, m_paper.height() - unitsFromMm(m_options.footerMarginMm) -
                                                  m_margin.lineHeight - gap);
    m_bodyBottom = std::max(m_bodyBottom, m_bodyTop + 1);

    layOutColumns();

    PrintPagination::Metrics metrics;
    const double body = m_bodyBottom - m_bodyTop;
    // The title's lines and spacing come off the first page's body only, as only page 0 paints the
    // title.
    const double title = m_titleLines.isEmpty() ? 0
                                                : m_titleLines.size() * m_title.lineHeight +
                                                      unitsFromMm(m_options.titleSpacingMm);
    metrics.firstPageBody = body - title;
    metrics.otherPageBody = body;
    metrics.captionHeight = m_caption.lineHeight + 2 * m_rowPadding;
    metrics.captionOnEveryPage = m_options.repeatCaptions;
    metrics.lineHeight = m_grid.lineHeight;
    metrics.rowPadding = 2 * m_rowPadding;
    // A wrapped record column makes row heights vary, so pagination asks each row's line count.
    if (m_recordIndex >= 0)
        m_pagination.paginate(m_model.rowCount(), metrics, [this](int row) { return recordLines(row); });
    else
        m_pagination.paginate(m_model.rowCount(), metrics);
}

void GridPrinter::layOutColumns()
{
    const double width = m_right - m_left;
    const double unitsPerPixel = UnitsPerInch / m_screenDpi;
    QList<double> widths;
    double total = 0;
    for (const PrintColumn& column : m_columns) {
        widths << std::max(0.0, column.widthPixels) * unitsPerPixel;
        total += widths.back();
    }
    if (!widths.isEmpty()) {
        // Fit to page scales every width by the same factor: 100 and 300 units on an 800-unit page
        // become 200 and 600.
        if (m_options.fitToPage && total > 0) {
            for (double& w : widths)
                w *= width / total;
        } else {
            // As on screen, the last column takes the rest of the width; the others give way
            // when they would leave it less than half the page.
            const double others = total - widths.back();
            // Example on a 1000-unit page: others of 700 are scaled to 500 and the last gets 500;
            // others of 300 stay and the last gets 700.
            const double room = width / 2;
            if (others > room) {
                for (qsizetype i = 0; i + 1 < widths.size(); ++i)
                    widths[i] *= room / others;
            }
            widths.back() = width - std::min(others, room);
        }
    }
    // m_columnLeft gets one edge more than there are columns, the last being the right edge, so
    // column i spans [i] to [i + 1].
    m_columnLeft.clear();
    m_recordIndex = -1;
    double x = m_left;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        m_columnLeft << x;
        x += widths[i];
        // The record column wraps only with wrapRecords set; if it is listed twice, the later
        // index wins.
        if (m_options.wrapRecords && m_columns[i].column == ResultsModel::RecordColumn)
            m_recordIndex = int(i);
    }
    m_columnLeft << x;
}

bool GridPrinter::isWrapped(int index) const
{
    return index == m_recordIndex;
}

int GridPrinter::recordLines(int row) const
{
    // The wrap width is the column minus the padding on both sides, the same width paintRow()
    // wraps to.
    const double width = m_columnLeft[m_recordIndex + 1] - m_columnLeft[m_recordIndex] - 2 * m_cellPadding;
    // A record of ASCII bytes reads as itself: it is measured where it is stored, undecoded.
    const int lines = m_wrap->asciiLineCount(m_model.recordBytes(row), width);
    if (lines > 0)
        return lines;
    // When the ASCII count gives no positive number, the cell text is measured instead.
    return m_wrap->lineCount(m_model.cellText(ResultsModel::RecordColumn, row), width);
}

void GridPrinter::paintPage(QPainter& painter, int page) const
{
    painter.save();
    painter.setPen(Qt::black);
    paintMargins(painter, page);
    double y = m_bodyTop;
    if (page == 0)
        y = paintTitle(painter, y);
    // rowEdges collects the top and the bottom of the captions and of each row, which
    // paintBorders() draws along.
    QList<double> rowEdges{y};
    if (page == 0 || m_options.repeatCaptions) {
        y = paintCaptions(painter, y);
        rowEdges << y;
    }
    const int end = m_pagination.endRow(page);
    for (int row = m_pagination.firstRow(page); row < end; ++row) {
        y = paintRow(painter, row, y);
        rowEdges << y;
    }
    paintBorders(painter, rowEdges);
    painter.restore();
}

void GridPrinter::paintMargins(QPainter& painter, int page) const
{
    const PageTexts texts(m_options, page + 1, pageCount(), m_printedAt);
    painter.setFont(m_margin.font);
    const double width = m_right - m_left;
    // All three places of a band share the full-width rectangle and differ only in alignment; the
    // footer line's top is one line height above the footer margin.
    const double top = unitsFromMm(m_options.headerMarginMm);
    const double bottom = m_paper.height() - unitsFromMm(m_options.footerMarginMm) - m_margin.lineHeight;
    for (size_t i = 0; i < 3; ++i) {
        const QString atTop = texts.at(TopPlaces[i]);
        if (!atTop.isEmpty())
            painter.drawText(QRectF(m_left, top, width, m_margin.lineHeight),
                             PlaceAlignment[i] | Qt::AlignTop, atTop);
        const QString atBottom = texts.at(BottomPlaces[i]);
        if (!atBottom.isEmpty())
            painter.drawText(QRectF(m_left, bottom, width, m_margin.lineHeight),
                             PlaceAlignment[i] | Qt::AlignTop, atBottom);
    }
}

double GridPrinter::paintTitle(QPainter& painter, double y) const
{
    if (m_titleLines.isEmpty())
        return y;
    Qt::Alignment alignment = Qt::AlignLeft;
    if (m_options.titleAlignment == TitleAlignment::Center)
        alignment = Qt::AlignHCenter;
    else if (m_options.titleAlignment == TitleAlignment::Right)
        alignment = Qt::AlignRight;
    painter.setFont(m_title.font);
    for (const QString& line : m_titleLines) {
        painter.drawText(QRectF(m_left, y, m_right - m_left, m_title.lineHeight), alignment | Qt::AlignTop,
                         line);
        y += m_title.lineHeight;
    }
    return y + unitsFromMm(m_options.titleSpacingMm);
}

double GridPrinter::paintCaptions(QPainter& painter, double y) const
{
    painter.setFont(m_caption.font);
    const QFontMetricsF metrics(m_caption.font);
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const double width = m_columnLeft[i + 1] - m_columnLeft[i] - 2 * m_cellPadding;
        const QString caption = m_model.headerData(m_columns[i].column, Qt::Horizontal).toString();
        // Captions are cut with an ellipsis to the cell width and drawn at their ascent below the
        // top padding.
        painter.drawText(QPointF(m_columnLeft[i] + m_cellPadding, y + m_rowPadding + m_caption.ascent),
                         metrics.elidedText(caption, Qt::ElideRight, width));
    }
    return y + m_caption.lineHeight + 2 * m_rowPadding;
}

double GridPrinter::paintRow(QPainter& painter, int row, double y) const
{
    painter.setFont(m_grid.font);
    const QFontMetricsF metrics(m_grid.font);
    int lines = 1;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const double x = m_columnLeft[i] + m_cellPadding;
        const double width = m_columnLeft[i + 1] - m_columnLeft[i] - 2 * m_cellPadding;
        const QString text = m_model.cellText(m_columns[i].column, row);
        const double top = y + m_rowPadding;
        const double baseline = top + m_grid.ascent;
        QList<HighlightSpan> spans;
        if (m_highlighter && m_columns[i].column == ResultsModel::RecordColumn)
            spans = m_highlighter->spans(text);
        if (!isWrapped(int(i))) {
            const QString shown = metrics.elidedText(text, Qt::ElideRight, width);
            // A cut record ends in an ellipsis after the part of it that is printed.
            const qsizetype kept = shown == text ? text.size() : std::max<qsizetype>(0, shown.size() - 1);
            paintMarks(painter, shown, MatchHighlighter::clip(spans, 0, kept), x, top);
            painter.drawText(QPointF(x, baseline), shown);
            continue;
        }
        int line = 0;
        // wrap() calls back once per line with the line's start and length in text; spans are
        // clipped to that piece, and each line goes one line height lower.
        m_wrap->wrap(text, width, [&](qsizetype start, qsizetype length) {
            const QString piece = text.mid(start, length);
            const double offset = line * m_grid.lineHeight;
            paintMarks(painter, piece, MatchHighlighter::clip(spans, start, length), x, top + offset);
            painter.drawText(QPointF(x, baseline + offset), piece);
            ++line;
        });
        lines = std::max(lines, line);
    }
    // Height from the pagination, so painted rows end where the page breaks were computed.
    return y + m_pagination.rowHeight(lines);
}

void GridPrinter::paintMarks(QPainter& painter, const QString& line, const QList<HighlightSpan>& spans,
                             double x, double top) const
{
    const QFontMetricsF metrics(m_grid.font);
    for (const HighlightSpan& span : spans) {
        // Span offsets are within the line, so a mark starts at the advance of the text before it
        // and covers the full line height.
        const double left = x + metrics.horizontalAdvance(line.left(span.start));
        const double width = metrics.horizontalAdvance(line.mid(span.start, span.length));
        painter.fillRect(QRectF(left, top, width, m_grid.lineHeight), MatchHighlightColour());
    }
}

void GridPrinter::paintBorders(QPainter& painter, const QList<double>& rowEdges) const
{
    const PrintBorders borders = m_options.borders;
    // Fewer than two row edges or column edges leave nothing to frame.
    if (borders == PrintBorders::None || rowEdges.size() < 2 || m_columnLeft.size() < 2)
        return;
    const bool around = borders == PrintBorders::Grid || borders == PrintBorders::Around ||
                        borders == PrintBorders::AroundHorizontal || borders == PrintBorders::AroundVertical;
    const bool horizontal = borders == PrintBorders::Grid || borders == PrintBorders::Horizontal ||
                            borders == PrintBorders::AroundHorizontal;
    const bool vertical = borders == PrintBorders::Grid || borders == PrintBorders::Vertical ||
                          borders == PrintBorders::AroundVertical;
    painter.setPen(QPen(Qt::black, unitsFromMm(m_options.borderWidthMm)));
    const double left = m_columnLeft.front();
    const double right = m_columnLeft.back();
    const double top = rowEdges.front();
    const double bottom = rowEdges.back();
    if (horizontal) {
        // Only inner edges: the first and last belong to the frame, drawn only with the around
        // styles.
        for (qsizetype i = 1; i + 1 < rowEdges.size(); ++i)
            painter.drawLine(QPointF(left, rowEdges[i]), QPointF(right, rowEdges[i]));
    }
    if (vertical) {
        for (qsizetype i = 1; i + 1 < m_columnLeft.size(); ++i)
            painter.drawLine(QPointF(m_columnLeft[i], top), QPointF(m_columnLeft[i], bottom));
    }
    if (around)
        painter.drawRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
}

GridPrinter::Outcome GridPrinter::print(QPrinter& printer, const Progress& progress)
{
    printer.setFullPage(true);
    layOut(printer.pageLayout().fullRect(QPageLayout::Point).size());
    int first = 0;
    int last = pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // The printer counts pages from 1, and fromPage() 0 means all pages. Example with 5 pages
        // and a range of 2 to 9: first 1, last 4.
        first = std::min(printer.fromPage() - 1, last);
        last = std::clamp(printer.toPage() - 1, first, last);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return Outcome::Failed;
    // Units to device pixels: with UnitsPerInch at 720, a 600 dpi printer scales by 600 / 720.
    const double scale = printer.resolution() / UnitsPerInch;
    painter.scale(scale, scale);
    const int total = last - first + 1;
    for (int page = first; page <= last; ++page) {
        if (page > first && !printer.newPage()) {
            painter.end();
            return Outcome::Failed;
        }
        paintPage(painter, page);
        // Progress hears the pages done and the total after each page; false aborts the print job
        // and reports Cancelled.
        if (progress && !progress(page - first + 1, total)) {
            printer.abort();
            painter.end();
            return Outcome::Cancelled;
        }
    }
    if (!painter.end())
        return Outcome::Failed;
    // end() can succeed while the printer still reports an error, which counts as Failed.
    return printer.printerState() == QPrinter::Error ? Outcome::Failed : Outcome::Printed;
}
