/*
 * Tests the File menu of the real main window. Each test installs scripted dialog answers, builds
 * a TFormMain, and fills the result grid through the static Results functions. It then either
 * triggers a menu action or calls the window's printing object directly. Prints are sent to a PDF
 * in a fresh temporary folder through the print dialog's scripted answer, and the PDF's text is
 * read back page by page. Print choices live in the Registry file, which is deleted before every
 * test, so each form starts from default options unless a test saved some itself.
 */
#include "pdftext.h"
#include "printoptions.h"
#include "recordlists.h"
#include "registry.h"
#include "results.h"
#include "resultsprinting.h"
#include "scripteddialogs.h"
#include "tformmain.h"
#include "tformprintsettings.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A control of the print settings dialog, by its name.
template <typename T> T* control(QObject* dialog, const char* name)
{
    // findChild matches the object name at any depth below the dialog. qFatal ends the whole run
    // instead of returning null, so a renamed control fails at once rather than crashing later.
    T* found = dialog->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace

// File > Print Settings... and File > Print in the real main window: the menu's items, a print of
// every result row to PDF through the print dialog seam, cancelling, and the choices kept.
class PrintMenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void menuItems();
    void printEveryRowToPdf();
    void printDialogCancelled();
    void longPrintShowsProgressAndCancels();
    void settingsKeptOnOkOnly();
    void highlightsPrintedWhenAsked();

private:
    static QByteArrayList fillGrid(int rows);
    static std::function<void(QPrinter&)> toPdf(const QString& path);
    // Replaced in init, so every test gets a new empty folder; dropping the previous QTemporaryDir
    // removes that folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void PrintMenuTest::initTestCase()
{
    // Switched on once, before any form or Registry path is looked up, so the standard locations
    // point at test ones for the whole run.
    QStandardPaths::setTestModeEnabled(true);
}

void PrintMenuTest::init()
{
    // The forms below read their print choices from this file at construction. Removing it keeps
    // the choices saved in settingsKeptOnOkOnly from reaching any other test.
    QFile::remove(Registry::filePath());
    m_dir = std::make_unique<QTemporaryDir>();
}

// Records read "item N toaster chrome 19.99" with N counted from 0. Printed rows come out as the
// row number, goods.txt and the record, and the returned records let a test check them in order.
QByteArrayList PrintMenuTest::fillGrid(int rows)
{
    QByteArrayList records;
    for (int i = 0; i < rows; ++i)
        records << "item " + QByteArray::number(i) + " toaster chrome 19.99";
    const RecordList list = listOf(records);
    Results::fillColumn(list, 1, 0, QStringLiteral("goods.txt"));
    Results::fillColumn(list, 2, 0, QString());
    Results::renumber();
    return records;
}

std::function<void(QPrinter&)> PrintMenuTest::toPdf(const QString& path)
{
    // The scripted print dialog hands the printer to this function, which turns it from a device
    // into a PDF file at path so the test can read back what was printed.
    return [path](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    };
}

void PrintMenuTest::menuItems()
{
    ScriptedDialogs::install();
    TFormMain form;
    QStringList captions;
    // Separators become "-" so the expected list shows exactly where they fall among the captions.
    for (QAction* action : form.mnuFile->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(captions, (QStringList{"&Add Catalog...", "-", "&Save Results...", "&Append Results...", "-",
                                    "Print &Settings...", "&Print", "-", "E&xit"}));
    // Both are there with or without results.
    QCOMPARE(Results::rowCount(), 1);
    QVERIFY(form.mnuPrintSettings->isEnabled());
    QVERIFY(form.mnuPrint->isEnabled());
    // Once the grid holds rows, Print is still enabled.
    fillGrid(3);
    QVERIFY(form.mnuPrint->isEnabled());
}

void PrintMenuTest::printEveryRowToPdf()
{
    ScriptedDialogs& dialogs = ScriptedDialogs::install();
    TFormMain form;
    // 150 rows: the walk over the pages below must meet each of them once, in order, however many
    // pages they take.
    const QByteArrayList records = fillGrid(150);
    PrintOptions o;
    o.footerPosition = PagePosition::BottomLeft;
    o.footer = QStringLiteral("Printed from the grid");
    o.pageNumberPosition = PagePosition::BottomRight;
    // Set directly rather than through the settings dialog. Footer bottom left and page number
    // bottom right both land on each page's last line, which the checks below split by its start
    // and its end.
    form.printing()->setOptions(o);
    // Rows scrolled out of sight print as well as those shown.
    Results::grid()->scrollToBottom();
    const QString path = m_dir->filePath(QStringLiteral("menu.pdf"));
    // The print dialog is answered with OK plus the PDF redirection; allAnswersUsed then proves
    // the dialog was really asked.
    dialogs.answerPrinter(true, toPdf(path));
    form.mnuPrint->trigger();
    QVERIFY(dialogs.allAnswersUsed());
    QCOMPARE(dialogs.printerRequests.size(), 1);

    const QStringList pages = PdfPages(path);
    // The number recorded for the one printer request must equal the pages found in the PDF.
    QCOMPARE(pages.size(), dialogs.printerRequests.front());
    // Index of the next record expected. It carries over from page to page, so a row lost or
    // repeated at a page break fails the compare.
    qsizetype next = 0;
    for (int page = 0; page < pages.size(); ++page) {
        const QStringList lines = TextLines(pages[page]);
        // The caption row heads every page, not only the first.
        QCOMPARE(lines.front().simplified(), QStringLiteral("# Catalog Record"));
        QVERIFY(lines.back().startsWith(QStringLiteral("Printed from the grid")));
        QVERIFY(lines.back().endsWith(QStringLiteral("%1/%2").arg(page + 1).arg(pages.size())));
        // The lines between the caption and the footer are rows. simplified() collapses the column
        // spacing to single spaces, leaving "number goods.txt record".
        for (const QString& line : lines.mid(1, lines.size() - 2)) {
            QCOMPARE(line.simplified(),
                     QStringLiteral("%1 goods.txt %2").arg(next + 1).arg(QString::fromLatin1(records[next])));
            ++next;
        }
    }
    // Every record was printed, and none past the last.
    QCOMPARE(next, records.size());
    // The print raised no message box.
    QVERIFY(dialogs.messages.isEmpty());
}

void PrintMenuTest::printDialogCancelled()
{
    ScriptedDialogs& dialogs = ScriptedDialogs::install();
    TFormMain form;
    fillGrid(5);
    dialogs.answerPrinter(false);
    // Answering the print dialog with Cancel makes print() return Cancelled rather than printing.
    QCOMPARE(form.printing()->print(), GridPrinter::Outcome::Cancelled);
    QVERIFY(dialogs.allAnswersUsed());
}

void PrintMenuTest::longPrintShowsProgressAndCancels()
{
    ScriptedDialogs& dialogs = ScriptedDialogs::install();
    TFormMain form;
    // 2000 rows make a print long enough to show a progress dialog while its first page is built.
    fillGrid(2000);
    dialogs.answerPrinter(true, toPdf(m_dir->filePath(QStringLiteral("long.pdf"))));
    // The first page's progress lets events through: the user presses Cancel then.
    bool shown = false;
    // A zero-delay timer runs only when events are processed, and during print() that happens
    // while the progress is up. The lambda notes whether a visible QProgressDialog exists, then
    // cancels it as a user would.
    QTimer::singleShot(0, &form, [&form, &shown] {
        auto* progress = form.findChild<QProgressDialog*>();
        shown = progress && progress->isVisible();
        if (progress)
            progress->cancel();
    });
    // Cancelling from the progress dialog gives the same Cancelled outcome as cancelling the print
    // dialog.
    QCOMPARE(form.printing()->print(), GridPrinter::Outcome::Cancelled);
    QVERIFY(shown);
}

void PrintMenuTest::settingsKeptOnOkOnly()
{
    ScriptedDialogs::install();
    {
        // This form lives only inside the braces, so it is destroyed before the second form is
        // built and the second sees only what was saved.
        TFormMain form;
        TFormPrintSettings* dialog = form.printing()->settingsDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Print Settings"));
        // Cancel forgets the edit.
        QTimer::singleShot(0, dialog, [dialog] {
            control<QLineEdit>(dialog, "txtHeader")->setText(QStringLiteral("forgotten"));
            dialog->reject();
        });
        // The queued lambda runs inside the dialog's own event loop: it edits the header and then
        // rejects. trigger returns once the dialog has closed.
        form.mnuPrintSettings->trigger();
        QCOMPARE(form.printing()->options().header, QString());
        QTimer::singleShot(0, dialog, [dialog] {
            // Reopened, the dialog shows the stored options, so the rejected edit is gone from the
            // control as well.
            QCOMPARE(control<QLineEdit>(dialog, "txtHeader")->text(), QString());
            control<QLineEdit>(dialog, "txtHeader")->setText(QStringLiteral("kept"));
            // The enum value is used as the combo's index, which relies on the items following the
            // order of PagePosition.
            control<QComboBox>(dialog, "cmbHeaderPosition")->setCurrentIndex(int(PagePosition::TopRight));
            control<QRadioButton>(dialog, "rdoLandscape")->setChecked(true);
            dialog->accept();
        });
        form.mnuPrintSettings->trigger();
        QCOMPARE(form.printing()->options().header, QStringLiteral("kept"));
    }
    // The next run starts with them.
    TFormMain form;
    // Header, its position and the orientation all came back, so the dialog's accept saved more
    // than the text.
    QCOMPARE(form.printing()->options().header, QStringLiteral("kept"));
    QCOMPARE(form.printing()->options().headerPosition, PagePosition::TopRight);
    QVERIFY(form.printing()->options().landscape);
}

// QTEST_MAIN builds a full application object, as the widgets need. The moc include supplies the
// meta-object for the class declared in this .cpp. The slot defined after it is still part of the
// class.
QTEST_MAIN(PrintMenuTest)
#include "tst_printmenu.moc"

void PrintMenuTest::highlightsPrintedWhenAsked()
{
    ScriptedDialogs::install();
    TFormMain form;
    fillGrid(3);
    // Keyword 0 is a word that every filled row holds.
    KeywordSnapshot keywords;
    keywords.keywords[0] = QStringLiteral("toaster");
    Results::setHighlighter(std::make_shared<const MatchHighlighter>(keywords, SynonymTable{}));
    PrintOptions o;
    // With highlightMatches off, the grid printer gets no highlighter. With it on, it shares the
    // very object Results holds, compared by pointer.
    QVERIFY(!form.printing()->gridPrinter(o)->highlighter());
    o.highlightMatches = true;
    QVERIFY(form.printing()->gridPrinter(o)->highlighter() == Results::highlighter());
    // The highlighter is held by Results for the whole process, so it is cleared before later
    // tests.
    Results::setHighlighter(nullptr);
}
