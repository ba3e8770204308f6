// The catalog viewer: opened at a result's line it marks that line, with the lines around it, read
// by the scan's rules (CR LF, Ctrl-Z, over-long lines cut); Go to line moves anywhere in the file; a
// catalog changed since the search is refused with a message rather than shown at a wrong line.
#include "cataloglineindex.h"
#include "catalogscan.h"
#include "catalogsource.h"
#include "catalogtextview.h"
#include "catalogviewer.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Line 3 is over-long (the search's longest record is 999 bytes), line 5 is Windows-1252, and the
// Ctrl-Z ends the data before "ghost".
const QByteArray Catalog = "Kettles\r\n"
                           "steel kettle 12.50\r\n" +
                           QByteArray(3000, 'x') +
                           "\r\n"
                           "Teapots\r\n"
                           "caf\xe9 teapot 9.99\r\n"
                           "\x1a"
                           "ghost\r\n";

QString shownLine(const CatalogViewer& viewer, qint64 line)
{
    const CatalogTextView* text = viewer.textView();
    const QTextBlock block = text->document()->findBlockByNumber(int(line - text->firstLine()));
    return block.isValid() ? block.text() : QStringLiteral("<none>");
}

} // namespace

class TestCatalogViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void opensAtTheRecordsLine_data();
    void opensAtTheRecordsLine();
    void goToLineBox();
    void escCloses_data();
    void escCloses();
    void markedLineInTheMiddle();
    void lineOutsideTheCatalogRefused_data();
    void lineOutsideTheCatalogRefused();
    void changedCatalogRefused();
    void catalogChangedWhileShownRefused();
    void missingCatalogRefused();
    void convertedCatalogSaysItsSheet();

private:
    // Writes the fixture to m_path and returns an origin stamped from the file as written, as a
    // search would have left it.
    ResultsModel::Origin write(const QByteArray& content, qint64 line);

    QTemporaryDir m_dir;
    ScriptedDialogs* m_dialogs = nullptr;
    QString m_path;
};

// Runs before each test: a fresh scripted dialog service with empty queues and lists, and an
// emptied line-index cache, so no test reads lines indexed from an earlier test's file.
void TestCatalogViewer::init()
{
    QVERIFY(m_dir.isValid());
    m_dialogs = &ScriptedDialogs::install();
    CatalogLineIndex::clearCache();
    m_path = m_dir.filePath(QStringLiteral("prices.txt"));
}

ResultsModel::Origin TestCatalogViewer::write(const QByteArray& content, qint64 line)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write the fixture");
    file.close();
    ScanOptions options;
    options.maxLineLength = 1000;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
    // The stamp is taken from the open descriptor. The tests below read its modified field as
    // nanoseconds and compare refusal messages against the size and modification time it holds.
    const CatalogStamp stamp = CatalogStamp::ofOpenFile(m_path, fd, options);
    ::close(fd);
    return {stamp, line};
}

void TestCatalogViewer::opensAtTheRecordsLine_data()
{
    QTest::addColumn<qint64>("line");
    QTest::addColumn<QString>("above");
    QTest::addColumn<QString>("marked");
    QTest::newRow("under its heading")
        << qint64(2) << QStringLiteral("Kettles") << QStringLiteral("steel kettle 12.50");
    QTest::newRow("over-long line, cut")
        << qint64(3) << QStringLiteral("steel kettle 12.50") << QString(999, u'x');
    QTest::newRow("Windows-1252, last before Ctrl-Z")
        << qint64(5) << QStringLiteral("Teapots") << QStringLiteral("caf\u00e9 teapot 9.99");
    QTest::newRow("first line") << qint64(1) << QStringLiteral("<none>") << QStringLiteral("Kettles");
}

void TestCatalogViewer::opensAtTheRecordsLine()
{
    QFETCH(qint64, line);
    QFETCH(QString, above);
    QFETCH(QString, marked);
    CatalogViewer viewer;
    viewer.show();
    QVERIFY(viewer.open(write(Catalog, line)));
    QVERIFY(m_dialogs->messages.isEmpty());
    // Five lines: the Ctrl-Z ends the data, so "ghost" after it is never counted.
    QCOMPARE(viewer.lineCount(), qint64(5));
    QCOMPARE(viewer.markedLine(), line);
    QCOMPARE(shownLine(viewer, line), marked);
    QCOMPARE(shownLine(viewer, line - 1), above);
    // The text cursor sits on the marked line's block, not merely somewhere in the window.
    QCOMPARE(viewer.textView()->textCursor().blockNumber(), int(line - viewer.textView()->firstLine()));
    // The whole (short) catalog is in the window, and nothing past the Ctrl-Z.
    QCOMPARE(viewer.textView()->firstLine(), qint64(1));
    QCOMPARE(viewer.textView()->document()->blockCount(), 5);
    QCOMPARE(viewer.lineBox()->text(), QString::number(line));
}

void TestCatalogViewer::goToLineBox()
{
    QByteArray content;
    // Ten thousand lines, far more than one window, so the view has to load a window around the
    // chosen line.
    for (int i = 1; i <= 10'000; ++i)
        content += "item " + QByteArray::number(i) + "\r\n";
    CatalogViewer viewer;
    viewer.show();
    QVERIFY(viewer.open(write(content, 2)));
    QCOMPARE(viewer.textView()->firstLine(), qint64(1));

    viewer.lineBox()->setText(QStringLiteral("9000"));
    QTest::keyClick(viewer.lineBox(), Qt::Key_Return);
    QCOMPARE(viewer.markedLine(), qint64(9000));
    QCOMPARE(shownLine(viewer, 9000), QStringLiteral("item 9000"));
    // A window of lines around it, not the file.
    QCOMPARE(viewer.textView()->firstLine(), qint64(9000 - CatalogViewer::ContextLines));
    QCOMPARE(shownLine(viewer, 10'000), QStringLiteral("item 10000"));
    QVERIFY(m_dialogs->messages.isEmpty());
}

void TestCatalogViewer::escCloses_data()
{
    QTest::addColumn<QString>("focus");
    // Object names of the text view and the line box, looked up with findChild below.
    QTest::newRow("from the text") << QStringLiteral("catalogText");
    QTest::newRow("from the line box") << QStringLiteral("goToLine");
}

void TestCatalogViewer::escCloses()
{
    QFETCH(QString, focus);
    // QPointer becomes null once the viewer is deleted, which is how the test sees it closed.
    QPointer<CatalogViewer> viewer = CatalogViewer::showRecord(nullptr, write(Catalog, 2));
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowActive(viewer));
    auto* control = viewer->findChild<QWidget*>(focus);
    QVERIFY(control);
    control->setFocus();
    QTRY_VERIFY(control->hasFocus());
    QTest::keyClick(control, Qt::Key_Escape);
    QTRY_VERIFY(!viewer); // closed, and deleted as it closed
}

// Opened before it is shown, as the popup opens it, the viewer still puts the line in the middle.
void TestCatalogViewer::markedLineInTheMiddle()
{
    QByteArray content;
    for (int i = 1; i <= 10'000; ++i)
        content += "item " + QByteArray::number(i) + "\n";
    CatalogViewer* viewer = CatalogViewer::showRecord(nullptr, write(content, 5000));
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible() && viewer->testAttribute(Qt::WA_DeleteOnClose));
    const CatalogTextView* text = viewer->textView();
    // Both values are in viewport pixels; up to two line heights of difference still counts as the
    // middle.
    const int middle = text->viewport()->height() / 2;
    const int lineHeight = text->fontMetrics().height();
    QVERIFY2(
        qAbs(text->cursorRect().center().y() - middle) <= 2 * lineHeight,
        qPrintable(QStringLiteral("line at %1, middle %2").arg(text->cursorRect().center().y()).arg(middle)));
    // The viewer has WA_DeleteOnClose, so closing it also frees it.
    viewer->close();
}

void TestCatalogViewer::lineOutsideTheCatalogRefused_data()
{
    QTest::addColumn<qint64>("line");
    QTest::newRow("past the Ctrl-Z") << qint64(6);
    QTest::newRow("zero") << qint64(0);
}

void TestCatalogViewer::lineOutsideTheCatalogRefused()
{
    QFETCH(qint64, line);
    CatalogViewer viewer;
    QVERIFY(viewer.open(write(Catalog, 4)));
    QVERIFY(!viewer.goToLine(line));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("Line %1 is not in the catalog 'prices.txt', which has 5 lines.").arg(line));
    // A refused goToLine leaves the marked line at 4, where open put it.
    QCOMPARE(viewer.markedLine(), qint64(4)); // the view stays where it was
}

void TestCatalogViewer::changedCatalogRefused()
{
    const ResultsModel::Origin origin = write(Catalog, 2);
    // The same size, another time: the file was rewritten since the search.
    write(QByteArray(Catalog).replace("Kettles", "Toaster"), 2);
    // UTIME_OMIT leaves the access time alone; the modification time becomes whole seconds 10 s
    // past the stamp's, so the only difference the viewer can detect is the time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {origin.catalog.modified / 1'000'000'000 + 10, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(m_path).constData(), times, 0), 0);

    // showRecord returns null, and the loop below checks that no viewer window was left open.
    QVERIFY(!CatalogViewer::showRecord(nullptr, origin));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral(
                 "The catalog 'prices.txt' has changed since the search (its size or modification time is "
                 "different), so line 2 may no longer hold this record.\n"
                 "Search again to show the record in its catalog."));
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<CatalogViewer*>(window));
}

void TestCatalogViewer::catalogChangedWhileShownRefused()
{
    CatalogViewer viewer;
    QVERIFY(viewer.open(write(Catalog, 2)));
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::Append));
    file.write("more\r\n");
    file.close();
    QVERIFY(!viewer.goToLine(4));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY(m_dialogs->messages[0].text.startsWith(
        QStringLiteral("The catalog 'prices.txt' has changed since the search")));
    QCOMPARE(viewer.markedLine(), qint64(2));
}

void TestCatalogViewer::missingCatalogRefused()
{
    ResultsModel::Origin origin = write(Catalog, 2);
    QVERIFY(QFile::remove(m_path));
    CatalogViewer viewer;
    // open fails and reports the path together with the system's error text.
    QVERIFY(!viewer.open(origin));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("Unable to open catalog file: '%1'\nNo such file or directory").arg(m_path));
}

void TestCatalogViewer::convertedCatalogSaysItsSheet()
{
    // Switches QStandardPaths to its test locations before the workbook is resolved.
    QStandardPaths::setTestModeEnabled(true);
    const QString book = m_dir.filePath(QStringLiteral("book.xlsx"));
    QProcess writer;
    writer.start(QStringLiteral(TOLVANE_PYTHON3),
                 {QStringLiteral(TOLVANE_CATALOG_WRITER), QStringLiteral("xlsx"), book});
    // The Python writer produces the workbook fixture; its sheet, row and cell texts are what the
    // checks below expect.
    QVERIFY(writer.waitForFinished(120000) && writer.exitCode() == 0);
    const CatalogSource source = CatalogSource::resolve(book);
    QCOMPARE(source.status(), CatalogSource::Status::Ready);
    const int fd = ::open(source.scanPath().bytes().constData(), O_RDONLY);
    const ResultsModel::Origin origin{CatalogStamp::ofOpenFile(source.scanPath(), fd, ScanOptions()), 9};
    ::close(fd);

    // Shown as its text, named as the workbook, each line with its sheet and row.
    CatalogViewer viewer;
    QVERIFY(viewer.open(origin));
    QVERIFY(m_dialogs->messages.isEmpty());
    // The cells of a sheet row are joined by a tab in the text.
    QCOMPARE(shownLine(viewer, 9), QStringLiteral("Clay teapot\t12"));
    QVERIFY(viewer.windowTitle().startsWith(QStringLiteral("book.xlsx - ")));
    QStringList labels;
    for (const QLabel* label : viewer.findChildren<QLabel*>())
        labels << label->text();
    QVERIFY2(labels.contains(QStringLiteral("Line 9 of 9: sheet Teapots, row 3")),
             qPrintable(labels.join(u'|')));
    // The workbook's full path appears in exactly one label.
    QVERIFY2(labels.filter(book).size() == 1, qPrintable(labels.join(u'|')));

    // The workbook changed since: its text no longer tells its rows.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {origin.catalog.modified / 1'000'000'000 + 10, 0}};
    // Only the workbook's time is changed, yet goToLine is refused and the message names the
    // workbook rather than its text.
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(book).constData(), times, 0), 0);
    QVERIFY(!viewer.goToLine(2));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY(m_dialogs->messages[0].text.startsWith(
        QStringLiteral("The catalog 'book.xlsx' has changed since the search")));
}

QTEST_MAIN(TestCatalogViewer)
#include "tst_catalogviewer.moc"
