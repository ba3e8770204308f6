/*
 * Prints a ResultsModel through GridPrinter to PDF files in a temporary directory and reads them
 * back with PdfPages and TextLines. The checks cover which record lands on which page, the margin
 * texts, wrapping, highlighting, page ranges and cancelling. init gives every test a fresh model
 * and directory and installs ScriptedDialogs. fill then loads numbered records into the catalog
 * and record columns, and printPdf sends a GridPrinter to an A4 PDF printer, optionally for a page
 * range. Other tests paint a page into an image, drive PrintPreviewDialog and PrintProgress, and
 * round-trip PrintOptions through TFormPrintSettings, whose font dialogs take answers registered
 * beforehand.
 */
#include "gridprinter.h"
#include "highlightcolour.h"
#include "pdftext.h"
#include "printpreviewdialog.h"
#include "printprogress.h"
#include "recordlists.h"
#include "resultsmodel.h"
#include "scripteddialogs.h"
#include "tformprintsettings.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// A control of the print settings dialog, by its name.
template <typename T> T* control(QObject* dialog, const char* name)
{
    // Finds the control by object name. qFatal stops the run when it is missing, so a renamed
    // control fails loudly instead of crashing later on a null pointer.
    T* found = dialog->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace

// The grid's pages printed to PDF and read back by pdftotext: every record, in order, on the page
// the layout put it, with the margins' texts as chosen; page ranges, cancelling, the preview and
// the settings dialog.
class GridPrinterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void everyRecordInOrderWithMarginTexts_data();
    void everyRecordInOrderWithMarginTexts();
    void defaultsPrintOnlyTheGrid();
    void longRecordWrapsWithNothingLost();
    void longRecordWithoutWrapIsCut();
    void highlightsOnPaper_data();
    void highlightsOnPaper();
    void emptyGridPrintsItsCaptions();
    void pageRange();
    void progressCancels();
    void progressDialogCancelButton();
    void previewPaintsOnlyThePageShown();
    void settingsDialogShowsAndReturnsEveryChoice();
    void settingsDialogFontsAndPreview();

private:
    void fill(int rows, const QByteArray& prefix = "record ");
    QString pdfPath(const QString& name) const { return m_dir->filePath(name); }
    // A from of 0 prints every page; otherwise from and to are QPrinter's 1-based page numbers.
    GridPrinter::Outcome printPdf(GridPrinter& pages, const QString& path, int from = 0, int to = 0,
                                  const GridPrinter::Progress& progress = {});

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ResultsModel> m_model;
    QByteArrayList m_records;
    // Every GridPrinter in these tests gets these three columns, which print with the caption row
    // "# Catalog Record".
    const QList<PrintColumn> m_columns{{0, 50}, {1, 100}, {2, 500}};
    // A fixed moment for the date and time in the margins, so the expected strings do not depend
    // on when the test runs.
    const QDateTime m_when{QDate(2026, 3, 14), QTime(15, 9)};
};

void GridPrinterTest::init()
{
    // Runs before each test and data row: a new temporary directory for the PDFs, a new empty
    // model and no records, so nothing carries over.
    ScriptedDialogs::install();
    m_dir = std::make_unique<QTemporaryDir>();
    m_model = std::make_unique<ResultsModel>();
    m_records.clear();
}

void GridPrinterTest::fill(int rows, const QByteArray& prefix)
{
    for (int i = 0; i < rows; ++i)
        m_records << prefix + QByteArray::number(100000 + i) + " kettle steel 12.50";
    const RecordList list = listOf(m_records);
    // The same records fill both columns, with the catalog column naming prices.txt for each.
    // renumber then fills the # column, which counts from 1 as the checks expect.
    m_model->fill(ResultsModel::CatalogColumn, 0, list, QStringLiteral("prices.txt"));
    m_model->fill(ResultsModel::RecordColumn, 0, list, QString());
    m_model->renumber();
}

GridPrinter::Outcome GridPrinterTest::printPdf(GridPrinter& pages, const QString& path, int from, int to,
                                               const GridPrinter::Progress& progress)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
    return pages.print(printer, progress);
}

void GridPrinterTest::everyRecordInOrderWithMarginTexts_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("repeatCaptions");
    QTest::addColumn<PrintBorders>("borders");
    QTest::newRow("portrait") << false << true << PrintBorders::None;
    QTest::newRow("landscape, grid lines") << true << true << PrintBorders::Grid;
    QTest::newRow("captions on the first page only") << false << false << PrintBorders::Around;
}

void GridPrinterTest::everyRecordInOrderWithMarginTexts()
{
    QFETCH(bool, landscape);
    QFETCH(bool, repeatCaptions);
    QFETCH(PrintBorders, borders);
    fill(250);
    PrintOptions o;
    o.landscape = landscape;
    o.repeatCaptions = repeatCaptions;
    o.borders = borders;
    // Time at top left, header at top centre and date at top right share the first text line.
    // Footer at bottom left and page number at bottom right share the last.
    o.headerPosition = PagePosition::TopCenter;
    o.header = QStringLiteral("Spring price list");
    o.footerPosition = PagePosition::BottomLeft;
    o.footer = QStringLiteral("Fenwarde stores");
    o.titleAlignment = TitleAlignment::Center;
    // The two-line title must appear on the first page only.
    o.title = QStringLiteral("Kettles found\nin every catalog");
    o.datePosition = PagePosition::TopRight;
    o.dateFormat = QStringLiteral("yyyy-MM-dd");
    o.timePosition = PagePosition::TopLeft;
    o.pageNumberPosition = PagePosition::BottomRight;
    o.pageNumberPrefix = QStringLiteral("Page ");
    o.pageNumberSeparator = QStringLiteral(" of ");

    GridPrinter pages(*m_model, o, m_columns, 96, m_when);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath(QStringLiteral("grid.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // printPdf sets no orientation, so this test builds its own printer to match o.landscape.
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QCOMPARE(pages.print(printer), GridPrinter::Outcome::Printed);

    const QStringList text = PdfPages(pdfPath(QStringLiteral("grid.pdf")));
    const int count = pages.pageCount();
    // 250 records must need at least four pages, so page breaks and the "Page n of N" total are
    // really exercised.
    QVERIFY(count >= 4);
    // pdftotext must find exactly as many pages as the layout counted.
    QCOMPARE(text.size(), count);
    int next = 0;
    for (int page = 0; page < count; ++page) {
        const QStringList lines = TextLines(text[page]);
        QVERIFY2(lines.size() > 3, qPrintable(text[page]));
        // The header line first, the footer line last.
        QVERIFY(lines.front().startsWith(QStringLiteral("15:09")));
        QVERIFY(lines.front().contains(QStringLiteral("Spring price list")));
        QVERIFY(lines.front().endsWith(QStringLiteral("2026-03-14")));
        QVERIFY(lines.back().startsWith(QStringLiteral("Fenwarde stores")));
        QVERIFY(lines.back().endsWith(QStringLiteral("Page %1 of %2").arg(page + 1).arg(count)));
        QCOMPARE(text[page].contains(QStringLiteral("Kettles found")), page == 0);
        QCOMPARE(text[page].contains(QStringLiteral("in every catalog")), page == 0);
        // The captions appear on later pages only when repeatCaptions is set.
        QCOMPARE(text[page].contains(QStringLiteral("Catalog")), page == 0 || repeatCaptions);
        // This page's rows, each whole on one line with its number and catalog, in order.
        for (const QString& line : lines) {
            // Lines without the record tail are captions or margin texts and are skipped.
            if (!line.contains(QStringLiteral("kettle steel")))
                continue;
            QVERIFY2(next < m_records.size(), qPrintable(line));
            // Each row line reads: the row number next+1, then the catalog name, then the record,
            // all on one line once simplified() collapses the layout's spacing.
            const QString expected =
                QStringLiteral("%1 prices.txt %2").arg(next + 1).arg(QString::fromLatin1(m_records[next]));
            QCOMPARE(line.simplified(), expected);
            // The page where pdftotext found the row must be the page that pagination() assigned
            // it.
            QCOMPARE(pages.pagination().pageOfRow(next), page);
            ++next;
        }
    }
    // After the last page every record has been seen once and in order, so none was lost or
    // doubled.
    QCOMPARE(next, m_records.size());
}

void GridPrinterTest::defaultsPrintOnlyTheGrid()
{
    // 120 records give at least two pages, so the caption row is seen to repeat on each page under
    // the default options.
    fill(120);
    GridPrinter pages(*m_model, PrintOptions(), m_columns, 96, m_when);
    QCOMPARE(printPdf(pages, pdfPath(QStringLiteral("plain.pdf"))), GridPrinter::Outcome::Printed);
    const QStringList text = PdfPages(pdfPath(QStringLiteral("plain.pdf")));
    QCOMPARE(text.size(), pages.pageCount());
    QVERIFY(pages.pageCount() >= 2);
    for (const QString& page : text) {
        const QStringList lines = TextLines(page);
        // The caption row and then records only: no header, footer, title, date or number.
        QCOMPARE(lines.front().simplified(), QStringLiteral("# Catalog Record"));
        for (qsizetype i = 1; i < lines.size(); ++i)
            QVERIFY2(lines[i].contains(QStringLiteral("kettle steel 12.50")), qPrintable(lines[i]));
        // The year of m_when appears on no page, so no date is printed by default.
        QVERIFY(!page.contains(QStringLiteral("2026")));
    }
}

void GridPrinterTest::longRecordWrapsWithNothingLost()
{
    QByteArray longRecord;
    // Eighty numbered words make a record far wider than its column, so it must wrap over several
    // lines. Only the record column is filled, so each row reads as its number followed by the
    // record.
    for (int i = 0; i < 80; ++i)
        longRecord += "word" + QByteArray::number(i) + ' ';
    m_records = {"first short", longRecord.trimmed(), "last short"};
    const RecordList list = listOf(m_records);
    m_model->fill(ResultsModel::RecordColumn, 0, list, QString());
    m_model->renumber();
    GridPrinter pages(*m_model, PrintOptions(), m_columns, 96, m_when);
    QCOMPARE(printPdf(pages, pdfPath(QStringLiteral("wrap.pdf"))), GridPrinter::Outcome::Printed);
    const QStringList lines = TextLines(PdfPages(pdfPath(QStringLiteral("wrap.pdf"))).value(0));
    QVERIFY(lines.size() >= 6); // captions, first, several lines of the long one, last
    QCOMPARE(lines[1].simplified(), QStringLiteral("1 first short"));
    QCOMPARE(lines.back().simplified(), QStringLiteral("3 last short"));
    // The lines between the first and last rows are the long record's wrapped lines.
    QStringList middle = lines.mid(2, lines.size() - 3);
    middle.front().remove(0, 1); // its number
    // Joined back with spaces they must give the whole record, so wrapping neither loses nor
    // repeats a word.
    QCOMPARE(middle.join(QLatin1Char(' ')).simplified(), QString::fromLatin1(m_records[1]));
}

void GridPrinterTest::longRecordWithoutWrapIsCut()
{
    m_records = {QByteArray(400, 'x')};
    m_model->fill(ResultsModel::RecordColumn, 0, listOf(m_records), QString());
    PrintOptions o;
    o.wrapRecords = false;
    GridPrinter pages(*m_model, o, m_columns, 96, m_when);
    QCOMPARE(printPdf(pages, pdfPath(QStringLiteral("cut.pdf"))), GridPrinter::Outcome::Printed);
    const QStringList lines = TextLines(PdfPages(pdfPath(QStringLiteral("cut.pdf"))).value(0));
    // The caption row plus one row line: with wrapping off the record keeps a single line, cut
    // short and ending in an ellipsis.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].endsWith(QChar(0x2026)));
}

void GridPrinterTest::highlightsOnPaper_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QString>("mark"); // where the row shows one: "first line", "later line" or "none"

    // Eighty words before "red end" push the match onto a later wrapped line, or past the cut when
    // wrapping is off.
    const QByteArray longRecord = QByteArray("word ").repeated(80) + "red end";
    QTest::newRow("match on the first line") << QByteArray("red kettle 12.50") << true << "first line";
    QTest::newRow("no match") << QByteArray("blue kettle 12.50") << true << "none";
    QTest::newRow("match on a wrapped line") << longRecord << true << "later line";
    QTest::newRow("match cut off with the record") << longRecord << false << "none";
    // The record lacks the keyword but the catalog name red.txt holds it, so finding no mark shows
    // that the catalog column is not highlighted.
    QTest::newRow("catalog column never marked") << QByteArray("kettle 12.50") << true << "none";
}

void GridPrinterTest::highlightsOnPaper()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, wrap);
    QFETCH(QString, mark);
    // The catalog's name holds the keyword too: only the Record column is ever marked.
    m_model->fill(ResultsModel::CatalogColumn, 0, listOf({record}), QStringLiteral("red.txt"));
    m_model->fill(ResultsModel::RecordColumn, 0, listOf({record}), QString());
    m_model->renumber();
    PrintOptions o;
    o.wrapRecords = wrap;
    o.highlightMatches = true;
    GridPrinter pages(*m_model, o, m_columns, 96, m_when);
    KeywordSnapshot keywords;
    // Only keyword slot 0 is set, to "red", with an empty synonym table.
    keywords.keywords[0] = QStringLiteral("red");
    pages.setHighlighter(std::make_shared<const MatchHighlighter>(keywords, SynonymTable{}));
    // layOut with the A4 size in points must run before paintPage, which here paints straight to
    // an image with no printer.
    pages.layOut(QPageSize(QPageSize::A4).sizePoints());

    // The first page at a tenth of its units (72 dots an inch): the top of the highlight's colour.
    const double scale = 0.1;
    QImage image((pages.paperSize() * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    pages.paintPage(painter, 0);
    painter.end();
    // Scans rows from the top for the first pixel that is exactly the highlight colour; -1 means
    // none was painted on a white page.
    int top = -1;
    const QRgb colour = MatchHighlightColour().rgb();
    for (int y = 0; y < image.height() && top < 0; ++y) {
        for (int x = 0; x < image.width() && top < 0; ++x) {
            if (image.pixel(x, y) == colour)
                top = y;
        }
    }
    if (mark == QStringLiteral("none")) {
        QCOMPARE(top, -1);
        return;
    }
    // The row's first line lies under the top margin and the caption row.
    const double line = (pages.pagination().rowHeight(2) - pages.pagination().rowHeight(1)) * scale;
    const double firstLine =
        (GridPrinter::unitsFromMm(o.topMarginMm + o.rowSpacingMm) + pages.pagination().rowHeight(1)) * scale;
    QVERIFY(top >= 0);
    // For "first line" the mark must start within half a line of the row's first line; for "later
    // line" it must start more than half a line below it.
    if (mark == QStringLiteral("first line"))
        QVERIFY2(std::abs(top - firstLine) < line / 2, qPrintable(QString::number(top)));
    else
        QVERIFY2(top > firstLine + line / 2, qPrintable(QString::number(top)));
}

void GridPrinterTest::emptyGridPrintsItsCaptions()
{
    PrintOptions o;
    o.pageNumberPosition = PagePosition::BottomCenter;
    GridPrinter pages(*m_model, o, m_columns, 96, m_when);
    QCOMPARE(printPdf(pages, pdfPath(QStringLiteral("empty.pdf"))), GridPrinter::Outcome::Printed);
    const QStringList text = PdfPages(pdfPath(QStringLiteral("empty.pdf")));
    // An empty model still makes one page, holding the caption row and the page number, which by
    // default reads 1/1.
    QCOMPARE(text.size(), 1);
    const QStringList lines = TextLines(text[0]);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].simplified(), QStringLiteral("# Catalog Record"));
    QCOMPARE(lines[1], QStringLiteral("1/1"));
}

void GridPrinterTest::pageRange()
{
    fill(300);
    PrintOptions o;
    o.pageNumberPosition = PagePosition::BottomCenter;
    GridPrinter pages(*m_model, o, m_columns, 96, m_when);
    // Asks for pages 2 to 3 of a 300-record print.
    QCOMPARE(printPdf(pages, pdfPath(QStringLiteral("range.pdf")), 2, 3), GridPrinter::Outcome::Printed);
    const QStringList text = PdfPages(pdfPath(QStringLiteral("range.pdf")));
    QCOMPARE(text.size(), 2);
    // pagination() counts pages from 0, so index 1 is printed page 2. Its first row must be the
    // first record line under the captions.
    const int first = pages.pagination().firstRow(1);
    QVERIFY(TextLines(text[0]).value(1).contains(QString::fromLatin1(m_records[first])));
    // Printed page numbers keep the full document's page count, not the range's.
    QCOMPARE(TextLines(text[0]).back(), QStringLiteral("2/%1").arg(pages.pageCount()));
    QCOMPARE(TextLines(text[1]).back(), QStringLiteral("3/%1").arg(pages.pageCount()));
}

void GridPrinterTest::progressCancels()
{
    fill(400);
    GridPrinter pages(*m_model, PrintOptions(), m_columns, 96, m_when);
    QList<int> heard;
    // The callback is called after each page with the pages done and the total. Returning false
    // once two are done must stop the print.
    const auto outcome =
        printPdf(pages, pdfPath(QStringLiteral("cancel.pdf")), 0, 0, [&](int done, int total) {
            heard << done;
            return !(done == 2 && total == pages.pageCount());
        });
    QCOMPARE(outcome, GridPrinter::Outcome::Cancelled);
    // Only calls 1 and 2 were made, so nothing is printed or reported after the cancel.
    QCOMPARE(heard, (QList<int>{1, 2}));
}

void GridPrinterTest::progressDialogCancelButton()
{
    QWidget window;
    PrintProgress progress(&window, 10);
    // The first call, 1 of 10, must show the dialog with its bar at 1 and return true to go on.
    QVERIFY(progress(1, 10));
    QVERIFY(progress.dialog().isVisible());
    QCOMPARE(progress.dialog().value(), 1);
    // Clicking the dialog's button makes the next call return false, which the print reads as a
    // cancel.
    QTest::mouseClick(progress.dialog().findChild<QPushButton*>(), Qt::LeftButton);
    QVERIFY(!progress(2, 10));
}

void GridPrinterTest::previewPaintsOnlyThePageShown()
{
    // 100000 records make over a thousand pages, so painting them all on show would exceed the
    // counts checked below.
    fill(100'000);
    GridPrinter pages(*m_model, PrintOptions(), m_columns, 96, m_when);
    pages.layOut(QPageSize(QPageSize::A4).sizePoints());
    QVERIFY(pages.pageCount() > 1000);
    bool printed = false;
    // The print callback sets printed and returns true.
    PrintPreviewDialog preview(pages, [&printed] { return printed = true; });
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // Showing the preview paints at least one page and at most three, not the whole document.
    QTRY_VERIFY(preview.pagesPainted() >= 1);
    const int painted = preview.pagesPainted();
    QVERIFY(painted <= 3);
    // The spin box shows the 1-based page number, while currentPage counts from 0.
    QCOMPARE(preview.findChild<QSpinBox*>()->value(), 1);
    // Jumping to the last page must paint at most three more pages.
    preview.setCurrentPage(pages.pageCount() - 1);
    QCOMPARE(preview.findChild<QSpinBox*>()->value(), pages.pageCount());
    QTRY_VERIFY(preview.pagesPainted() > painted);
    QVERIFY(preview.pagesPainted() <= painted + 3);
    // PageUp moves back one page.
    QTest::keyClick(&preview, Qt::Key_PageUp);
    QCOMPARE(preview.currentPage(), pages.pageCount() - 2);
    // A page past the end is clamped to the last one.
    preview.setCurrentPage(pages.pageCount() + 50);
    QCOMPARE(preview.currentPage(), pages.pageCount() - 1);
    // Print runs the callback and closes the preview.
    preview.printButton()->click();
    QVERIFY(printed);
    QVERIFY(!preview.isVisible());
}

void GridPrinterTest::settingsDialogShowsAndReturnsEveryChoice()
{
    // Every field is moved off its default, so setOptions and options() must carry each one both
    // ways, compared through PrintOptions equality.
    PrintOptions o;
    o.borders = PrintBorders::Vertical;
    o.borderWidthMm = 0.5;
    o.repeatCaptions = false;
    o.fitToPage = true;
    o.wrapRecords = false;
    o.highlightMatches = true;
    o.gridFont = QFont(QStringLiteral("DejaVu Serif"), 10);
    o.datePosition = PagePosition::BottomLeft;
    o.dateFormat = QStringLiteral("d MMM yyyy");
    o.timePosition = PagePosition::TopRight;
    o.timeFormat = QStringLiteral("h:mm ap");
    o.titleAlignment = TitleAlignment::Left;
    o.title = QStringLiteral("Line one\nLine two");
    o.headerPosition = PagePosition::TopLeft;
    o.header = QStringLiteral("head");
    o.footerPosition = PagePosition::BottomCenter;
    o.footer = QStringLiteral("foot");
    o.pageNumberPosition = PagePosition::TopCenter;
    o.pageNumberPrefix = QStringLiteral("p");
    o.pageNumberSeparator = QStringLiteral("-");
    o.pageCountShown = false;
    o.leftMarginMm = 11;
    o.rightMarginMm = 12;
    o.topMarginMm = 13;
    o.bottomMarginMm = 14;
    o.headerMarginMm = 5.5;
    o.footerMarginMm = 6.5;
    o.rowSpacingMm = 0.8;
    o.columnSpacingMm = 1.6;
    o.titleSpacingMm = 4;
    o.landscape = true;
    TFormPrintSettings dialog;
    QCOMPARE(dialog.options(), PrintOptions()); // a new dialog shows the defaults
    dialog.setOptions(o);
    QCOMPARE(dialog.options(), o);
    // The dialog must have nine tabs and a millimetre suffix on the margin boxes.
    QCOMPARE(control<QTabWidget>(&dialog, "pageControl")->count(), 9);
    QCOMPARE(control<QDoubleSpinBox>(&dialog, "txtLeftMargin")->suffix(), QStringLiteral(" mm"));
    // The Defaults button puts every control back to PrintOptions().
    control<QPushButton>(&dialog, "cmdDefaults")->click();
    QCOMPARE(dialog.options(), PrintOptions());
}

void GridPrinterTest::settingsDialogFontsAndPreview()
{
    ScriptedDialogs& dialogs = ScriptedDialogs::install();
    TFormPrintSettings dialog;
    const QFont chosen(QStringLiteral("DejaVu Sans Mono"), 12);
    // Answers are used in the order the font buttons are clicked: the header button gets the
    // chosen font, and the title button gets a cancel.
    dialogs.answerFont(chosen);
    dialogs.answerFont(std::nullopt); // cancelled: the title font stays
    control<QPushButton>(&dialog, "cmdHeaderFont")->click();
    control<QPushButton>(&dialog, "cmdTitleFont")->click();
    // Both registered answers must have been used.
    QVERIFY(dialogs.allAnswersUsed());
    QCOMPARE(dialog.options().headerFont, chosen);
    QCOMPARE(dialog.options().titleFont, PrintOptions::defaultFont());
    // The label shows the family and point size of the chosen font.
    QVERIFY(control<QLabel>(&dialog, "lblHeaderFont")
                ->text()
                .contains(QStringLiteral("DejaVu Sans Mono, 12 pt")));

    std::optional<PrintOptions> previewed;
    // cmdPreview hands the callback options read from the controls as they stand, including header
    // text typed after setOptions.
    dialog.setPreview([&previewed](const PrintOptions& o) { previewed = o; });
    control<QLineEdit>(&dialog, "txtHeader")->setText(QStringLiteral("not yet stored"));
    control<QPushButton>(&dialog, "cmdPreview")->click();
    QVERIFY(previewed);
    QCOMPARE(previewed->header, QStringLiteral("not yet stored"));
}

// QTEST_MAIN builds a QApplication, which the dialogs, the preview and the widgets need.
QTEST_MAIN(GridPrinterTest)
#include "tst_gridprinter.moc"
