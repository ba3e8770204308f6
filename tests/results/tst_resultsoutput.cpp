/*
 * Exercises saving and appending the results grid through scripted file dialogs and message boxes,
 * then reads each written file back with an outside reader and checks its rows. initTestCase
 * builds one set of keyword boxes, match-case boxes and And/Or buttons on an unshown panel and
 * binds them to KeywordManager for all cases. init clears the grid, turns on the three save
 * options and makes a fresh Results master. Each case queues the dialog answers it expects before
 * calling save() or append(), and cleanup fails the case if any queued answer went unused. The
 * cases cover the filter list, format by filter index, bare names, overwrite and cancel paths,
 * unknown formats, write errors, on-screen order and appending.
 */
#include "outsidereader.h"
#include "recordlists.h"
#include "results.h"
#include "resultsmodel.h"
#include "resultsoutput.h"
#include "scripteddialogs.h"

#include "common.h"
#include "regularexpression.h"
#include "tkeyword.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

namespace {

using Rows = QList<QStringList>;

// Returns an empty array when the file cannot be opened, so a missing file compares the same as an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ends the whole test run with qFatal on failure, since the cases rely on the file existing with
// this content.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Turns a 1-based filter position, as listed in the Save dialog, into its text; QList::value gives
// an empty string for a position out of range.
QString filter(int index)
{
    return ResultsOutput::saveFilters().value(index - 1);
}

} // namespace

// File > Save Results and File > Append Results as the user meets them: the dialogs, the
// question, the options' rows and columns, the reports; each file read back by an outside reader.
class TestResultsOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void saveDialog();
    void allSettingsOnTwoResults();
    void numberAndCatalogOff();
    void filterIndexDecidesTheFormat_data();
    void filterIndexDecidesTheFormat();
    void wordFilterWithCsvName();
    void nameWithoutExtensionTakesTheFilters_data();
    void nameWithoutExtensionTakesTheFilters();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void cancelWritesNothing();
    void formatNotRecognised_data();
    void formatNotRecognised();
    void writeErrorIsReported();
    void gridAsShown();
    void append_data();
    void append();

private:
    void addTwoResults();
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Every file a case writes goes here; the directory is shared by all cases, so cases remove
    // files that a later case could trip over.
    QTemporaryDir m_dir;
    // Parent of the keyword widgets made in initTestCase, which therefore live for every case.
    QWidget m_panel;
    std::array<TKeyword*, 3> m_keywordBoxes{};
    std::array<QCheckBox*, 3> m_matchCaseBoxes{};
    std::array<QRadioButton*, 2> m_orButtons{};
    std::array<QRadioButton*, 2> m_andButtons{};
    // KeywordManager is given these slots by address, so the array must outlive the bound
    // controls.
    std::array<RegularExpression, 3> m_expressionSlots;
    std::unique_ptr<QTableView> m_grid;
    // Recreated in each init so no case inherits another's master state.
    std::unique_ptr<Results> m_master;
    ScriptedDialogs* m_dialogs = nullptr;
};

void TestResultsOutput::initTestCase()
{
    QVERIFY(m_dir.isValid());
    KeywordControls controls;
    for (int i = 0; i < 3; ++i) {
        m_keywordBoxes[i] = new TKeyword(&m_panel);
        m_matchCaseBoxes[i] = new QCheckBox(&m_panel);
        controls.keywordBoxes[i] = m_keywordBoxes[i];
        controls.matchCaseBoxes[i] = m_matchCaseBoxes[i];
        controls.expressionSlots[i] = &m_expressionSlots[i];
    }
    // Each Or/And pair shares one parent widget, which makes the two radio buttons mutually
    // exclusive; And starts checked.
    for (int j = 0; j < 2; ++j) {
        auto* join = new QWidget(&m_panel);
        m_orButtons[j] = new QRadioButton(join);
        m_andButtons[j] = new QRadioButton(join);
        m_andButtons[j]->setChecked(true);
        controls.orButtons[j] = m_orButtons[j];
        controls.andButtons[j] = m_andButtons[j];
    }
    // Bound once for the whole run; each case retypes the same widgets.
    KeywordManager::bindControls(controls);
}

void TestResultsOutput::init()
{
    m_dialogs = &ScriptedDialogs::install();
    m_grid = std::make_unique<QTableView>();
    Results::bindControls(m_grid.get(), nullptr, nullptr, nullptr, nullptr);
    // The save flags are static members of Results, so each case starts again from all three on,
    // however the case before left them.
    Results::clearGrid();
    Results::saveSearchInfo = true;
    Results::saveResultNumber = true;
    Results::saveFileName = true;
    m_master = std::make_unique<Results>(QStringLiteral("CatalogManager"));
}

void TestResultsOutput::cleanup()
{
    // Any answer a case queued but the code never asked for fails the case here.
    QVERIFY(m_dialogs->allAnswersUsed());
    m_grid.reset();
}

// A search for car (match case) AND red, then other keywords typed into the boxes.
void TestResultsOutput::addTwoResults()
{
    m_keywordBoxes[0]->setEditText(QStringLiteral("car"));
    m_matchCaseBoxes[0]->setChecked(true);
    m_keywordBoxes[1]->setEditText(QStringLiteral("red"));
    m_matchCaseBoxes[1]->setChecked(false);
    m_keywordBoxes[2]->setEditText(QString());
    m_andButtons[0]->setChecked(true);
    // The search description is captured now, before the boxes are retyped at the end of this
    // method.
    m_master->captureSearchInfo();
    // The records hold a comma, quotes, angle brackets, an ampersand and a non-ASCII byte, which
    // every output format must carry intact; the checks expect that byte to read back as the UTF-8
    // text shown.
    const RecordList records = listOf({"red car, \"sporty\" 9,500", "car <red> & caf\xe9"});
    // Catalog in column 1 and record in column 2 from row 1, then renumber fills column 0.
    Results::fillColumn(records, 1, 1, QStringLiteral("cars.txt"));
    Results::fillColumn(records, 2, 1, QString());
    m_master->addLines(records);
    Results::renumber();
    // Typed after the search: the saved description must not show them.
    m_keywordBoxes[0]->setEditText(QStringLiteral("bicycle"));
    m_keywordBoxes[2]->setEditText(QStringLiteral("blue"));
}

void TestResultsOutput::saveDialog()
{
    addTwoResults();
    // An empty answer cancels the dialog, so this save writes nothing and only the request is
    // checked.
    m_dialogs->answerSave(QString());
    m_master->save();
    QCOMPARE(m_dialogs->saveRequests.size(), 1);
    const FileDialogRequest& request = m_dialogs->saveRequests.first();
    QCOMPARE(request.title, QStringLiteral("Save Results..."));
    QCOMPARE(request.filter,
             QStringLiteral("CSV File (*.csv);;Word File (*.doc);;HTML File (*.html);;"
                            "Text File (*.txt);;Excel File (*.xls);;Excel Workbook (*.xlsx)"));
    // CSV, the first filter, is preselected.
    QCOMPARE(request.selectedFilter, QStringLiteral("CSV File (*.csv)"));
    // No fixed suffix: the chosen filter gives a bare name its extension.
    QCOMPARE(request.defaultSuffix, QString());

    // The next use offers the name chosen last.
    m_dialogs->answerSave(path(QStringLiteral("kept.csv")), filter(1));
    m_master->save();
    m_dialogs->answerSave(QString());
    m_master->save();
    // The directory passed to the dialog is the whole path chosen last, file name included.
    QCOMPARE(m_dialogs->saveRequests.last().directory, path(QStringLiteral("kept.csv")));
}

void TestResultsOutput::allSettingsOnTwoResults()
{
    addTwoResults();
    const QString file = path(QStringLiteral("all.csv"));
    m_dialogs->answerSave(file, filter(1));
    m_master->save();
    QVERIFY(m_dialogs->messages.isEmpty());

    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("csv"), file);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    const Rows rows = read.sheets.value(0).rows;
    // Four rows: the information row, the header and the two results.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].size(), 3);
    // The information row leaves the number and catalog cells empty and puts its text in the last
    // column.
    QCOMPARE(rows[0][0], QString());
    QCOMPARE(rows[0][1], QString());
    // The date varies, so only its braces are matched; the anchored keywords must be those
    // captured at search time, with [c] marking match case, so the later "bicycle" and "blue"
    // cannot appear.
    static const QRegularExpression info(
        QStringLiteral("^\\{Date: [^}]+\\} \\{Keywords: 'car' \\[c\\]  AND 'red' \\[\\] \\} $"));
    QVERIFY2(info.match(rows[0][2]).hasMatch(), qPrintable(rows[0][2]));
    QCOMPARE(rows[1], (QStringList{"#", "Catalog", "Record"}));
    QCOMPARE(rows[2], (QStringList{"1", "cars.txt", "red car, \"sporty\" 9,500"}));
    QCOMPARE(rows[3], (QStringList{"2", "cars.txt", QString::fromUtf8("car <red> & caf\xc3\xa9")}));
    // The grid holds no information row afterwards.
    QCOMPARE(Results::rowCount(), 3);
    QCOMPARE(Results::cell(0, 1), QStringLiteral("1"));
}

void TestResultsOutput::numberAndCatalogOff()
{
    addTwoResults();
    Results::saveResultNumber = false;
    Results::saveFileName = false;
    Results::saveSearchInfo = false;
    const QString file = path(QStringLiteral("record-only.csv"));
    m_dialogs->answerSave(file, filter(1));
    m_master->save();
    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("csv"), file);
    QCOMPARE(
        read.sheets.value(0).rows,
        (Rows{{"Record"}, {"red car, \"sporty\" 9,500"}, {QString::fromUtf8("car <red> & caf\xc3\xa9")}}));
    // Leaving columns out of the file must not leave them hidden in the grid after the save.
    QVERIFY(!m_grid->isColumnHidden(0));
    QVERIFY(!m_grid->isColumnHidden(1));
}

void TestResultsOutput::filterIndexDecidesTheFormat_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("reader");
    QTest::newRow("1 CSV") << 1 << QStringLiteral("csv");
    QTest::newRow("2 Word") << 2 << QStringLiteral("doc");
    QTest::newRow("3 HTML") << 3 << QStringLiteral("html");
    QTest::newRow("4 Text") << 4 << QStringLiteral("txt");
    QTest::newRow("5 Excel") << 5 << QStringLiteral("xls");
    QTest::newRow("6 Excel Workbook") << 6 << QStringLiteral("xlsx");
}

void TestResultsOutput::filterIndexDecidesTheFormat()
{
    QFETCH(int, index);
    QFETCH(QString, reader);
    addTwoResults();
    // The name's extension says nothing: the filter decides.
    const QString file = path(QStringLiteral("format-%1.dat").arg(index));
    m_dialogs->answerSave(file, filter(index));
    m_master->save();
    QVERIFY(m_dialogs->messages.isEmpty());
    const OutsideRead read = ReadWithOutsideReader(reader, file);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(u'\n')));
    const Rows rows = read.sheets.value(0).rows;
    QCOMPARE(rows.size(), 4);
    // The text format is checked only by its row count; the other formats must keep the header and
    // the second result's number and catalog.
    if (reader != QLatin1String("txt")) {
        QCOMPARE(rows[1], (QStringList{"#", "Catalog", "Record"}));
        QCOMPARE(rows[3].value(0), QStringLiteral("2"));
        QCOMPARE(rows[3].value(1), QStringLiteral("cars.txt"));
    }
}

void TestResultsOutput::wordFilterWithCsvName()
{
    addTwoResults();
    const QString file = path(QStringLiteral("looks-like.csv"));
    m_dialogs->answerSave(file, filter(2));
    m_master->save();
    // Word output is RTF text, recognised by its header even though the name ends in .csv.
    QVERIFY(readAll(file).startsWith("{\\rtf1"));
    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("doc"), file);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    QCOMPARE(read.sheets.value(0).rows.value(3).value(2), QString::fromUtf8("car <red> & caf\xc3\xa9"));
}

void TestResultsOutput::nameWithoutExtensionTakesTheFilters_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("reader");
    QTest::newRow("CSV") << 1 << QStringLiteral("csv");
    QTest::newRow("Word") << 2 << QStringLiteral("doc");
    QTest::newRow("HTML") << 3 << QStringLiteral("html");
    QTest::newRow("Text") << 4 << QStringLiteral("txt");
    QTest::newRow("Excel") << 5 << QStringLiteral("xls");
    QTest::newRow("Excel Workbook") << 6 << QStringLiteral("xlsx");
}

void TestResultsOutput::nameWithoutExtensionTakesTheFilters()
{
    QFETCH(int, index);
    QFETCH(QString, reader);
    addTwoResults();
    // A name with no extension is given the extension of the selected filter.
    m_dialogs->answerSave(path(QStringLiteral("bare")), filter(index));
    m_master->save();
    QVERIFY(m_dialogs->messages.isEmpty());
    const QString file = path(QStringLiteral("bare.") + reader);
    // On failure the message lists the directory so the name actually written can be seen.
    QVERIFY2(QFileInfo::exists(file), qPrintable(QDir(m_dir.path()).entryList().join(u' ')));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("bare"))));
    // No .txt file may appear unless Text was the chosen filter.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("bare.txt"))) || reader == QLatin1String("txt"));
    const OutsideRead read = ReadWithOutsideReader(reader, file);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    QCOMPARE(read.sheets.value(0).rows.size(), 4);
    // Removed so later cases in the shared directory do not see it.
    QFile::remove(file);
}

void TestResultsOutput::overwriteQuestion_data()
{
    QTest::addColumn<MessageAnswer>("answer");
    QTest::newRow("No keeps the file") << MessageAnswer::No;
    QTest::newRow("Yes replaces it") << MessageAnswer::Yes;
}

void TestResultsOutput::overwriteQuestion()
{
    QFETCH(MessageAnswer, answer);
    addTwoResults();
    const QString file = path(QStringLiteral("existing.csv"));
    writeFile(file, "old content\n");
    m_dialogs->answerSave(file, filter(1));
    // Queued for the overwrite question that the existing file triggers.
    m_dialogs->answerMessage(answer);
    m_master->save();
    QCOMPARE(m_dialogs->messages.size(), 1);
    const MessageBoxRequest& question = m_dialogs->messages.first();
    QCOMPARE(question.text, QStringLiteral("Do you want to replace the existing existing.csv?"));
    QCOMPARE(question.title, QStringLiteral("File already exists"));
    QCOMPARE(question.icon, MessageIcon::Warning);
    QCOMPARE(question.buttons, MessageButtons::YesNo);
    if (answer == MessageAnswer::No)
        QCOMPARE(readAll(file), QByteArray("old content\n"));
    else
        QVERIFY(readAll(file).contains("#,Catalog,Record\r\n1,cars.txt,"));
}

void TestResultsOutput::cancelWritesNothing()
{
    addTwoResults();
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    m_dialogs->answerSave(QString());
    m_master->save();
    // An empty open answer cancels Append; neither cancel may show a message or create a file.
    m_dialogs->answerOpen({});
    m_master->append();
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
}

void TestResultsOutput::formatNotRecognised_data()
{
    QTest::addColumn<bool>("append");
    QTest::newRow("save") << false;
    QTest::newRow("append") << true;
}

void TestResultsOutput::formatNotRecognised()
{
    QFETCH(bool, append);
    addTwoResults();
    // The number column is left out so the check below shows that the failed save leaves column 0
    // visible.
    Results::saveResultNumber = false;
    const QString file = path(QStringLiteral("unknown.pdf"));
    if (append) {
        writeFile(file, "old");
        // A PDF filter appears in neither the save nor the append list, so the format is not
        // recognised.
        m_dialogs->answerOpen({file}, QStringLiteral("PDF File (*.pdf)"));
        m_master->append();
    } else {
        m_dialogs->answerSave(file, QStringLiteral("PDF File (*.pdf)"));
        m_master->save();
    }
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().text, QStringLiteral("File format not recognised"));
    // Append leaves the old content as it was; after a refused save readAll finds nothing, whether
    // the file is empty or absent.
    QCOMPARE(readAll(file), append ? QByteArray("old") : QByteArray());
    QVERIFY(!m_grid->isColumnHidden(0));
    QFile::remove(file);
}

void TestResultsOutput::writeErrorIsReported()
{
    addTwoResults();
    Results::saveFileName = false;
    // A folder where the file should go: the save cannot replace it.
    const QString file = path(QStringLiteral("taken.csv"));
    QVERIFY(QDir().mkpath(file));
    m_dialogs->answerSave(file, filter(1));
    // The folder already exists at that path, so the overwrite question comes first, and Yes leads
    // on to the failing write.
    m_dialogs->answerMessage(MessageAnswer::Yes);
    m_master->save();
    // The overwrite question plus the error report.
    QCOMPARE(m_dialogs->messages.size(), 2);
    const MessageBoxRequest& report = m_dialogs->messages.last();
    QVERIFY2(report.text.startsWith(QStringLiteral("Cannot write 'taken.csv'")), qPrintable(report.text));
    QVERIFY(report.text.endsWith(QStringLiteral("\nThe file may be in use or permission is denied")));
    QCOMPARE(report.title, ApplicationTitle());
    QCOMPARE(report.icon, MessageIcon::Error);
    QVERIFY(QFileInfo(file).isDir());
    // The catalog column left out of the save stays visible in the grid after the error, and no
    // busy cursor is left behind.
    QVERIFY(!m_grid->isColumnHidden(1));
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestResultsOutput::gridAsShown()
{
    addTwoResults();
    const RecordList more = listOf({"third", "fourth"});
    // Adds results 3 and 4 after the first two, as the numbers in the expected file show.
    Results::fillColumn(more, 1, -1, QStringLiteral("more.txt"));
    Results::fillColumn(more, 2, 3, QString());
    Results::renumber();
    Results::setCell(2, 1, QStringLiteral("edited, by hand"));
    // Model rows are 0-based, so removing model row 1 drops result 2 and leaves results 1, 3 and
    // 4.
    Results::model()->removeRows(1, 1);            // result 2 deleted
    m_grid->verticalHeader()->moveSection(2, 0);   // result 4 dragged to the top
    m_grid->horizontalHeader()->moveSection(2, 0); // "Record" dragged to the left
    Results::saveSearchInfo = false;
    const QString file = path(QStringLiteral("shown.csv"));
    m_dialogs->answerSave(file, filter(1));
    m_master->save();
    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("csv"), file);
    // The file follows the visual order of both rows and columns and keeps the numbers as shown
    // (4, 1, 3) rather than renumbering; the hand edit is saved.
    QCOMPARE(read.sheets.value(0).rows, (Rows{{"Record", "#", "Catalog"},
                                              {"fourth", "4", "more.txt"},
                                              {"edited, by hand", "1", "cars.txt"},
                                              {"third", "3", "more.txt"}}));
}

void TestResultsOutput::append_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("old");
    QTest::newRow("CSV") << 1 << QStringLiteral("csv") << QByteArray("#,Catalog,Record\r\n1,old.txt,old\r\n");
    QTest::newRow("HTML")
        << 2 << QStringLiteral("html")
        << QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Old</title>\n"
                      "</head>\n<body>\n<table>\n<tr><th>#</th><th>Catalog</th><th>Record</th></tr>\n"
                      "<tr><td>1</td><td>old.txt</td><td>old</td></tr>\n</table>\n</body>\n</html>\n");
}

void TestResultsOutput::append()
{
    QFETCH(int, index);
    QFETCH(QString, reader);
    QFETCH(QByteArray, old);
    addTwoResults();
    // The options are for saving only.
    Results::saveSearchInfo = false;
    Results::saveResultNumber = false;
    Results::saveFileName = false;
    const QString file = path(QStringLiteral("append-%1.%2").arg(index).arg(reader));
    writeFile(file, old);
    // Append filters are 1-based here as in filter(); index 2 picks HTML.
    m_dialogs->answerOpen({file}, ResultsOutput::appendFilters().value(index - 1));
    m_master->append();
    QVERIFY(m_dialogs->messages.isEmpty());
    const FileDialogRequest& request = m_dialogs->openRequests.first();
    QCOMPARE(request.title, QStringLiteral("Append Results..."));
    // The append dialog offers CSV and HTML only, with CSV preselected.
    QCOMPARE(request.filter, QStringLiteral("CSV File (*csv);;HTML File (*.html)"));
    QCOMPARE(request.selectedFilter, QStringLiteral("CSV File (*csv)"));

    const OutsideRead read = ReadWithOutsideReader(reader, file);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(u'\n')));
    // The new block, with its own header row, follows the old rows and numbers from 1; the number
    // and catalog columns are written even though the save options were turned off above.
    QCOMPARE(read.sheets.value(0).rows,
             (Rows{{"#", "Catalog", "Record"},
                   {"1", "old.txt", "old"},
                   {"#", "Catalog", "Record"},
                   {"1", "cars.txt", "red car, \"sporty\" 9,500"},
                   {"2", "cars.txt", QString::fromUtf8("car <red> & caf\xc3\xa9")}}));
}

QTEST_MAIN(TestResultsOutput)
#include "tst_resultsoutput.moc"
