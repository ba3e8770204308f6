/*
 * Writes result tables in every export format, reads each file back through an outside reader, and
 * compares the rows and cell kinds it sees against expectations worked out here (spreadsheetKinds,
 * textLines) or by shownRows. The cases cover sheet spill-over, long and unusual text, formula
 * look-alikes, the search-information line and the format names. main doubles as a child process:
 * started with "--child" it runs childSave under a file-size limit. failureLeavesOldFile uses that
 * child to check that a failed save or append leaves the old file byte for byte, with no temporary
 * file beside it. The file-writing cases write into the one temporary directory held by the test
 * object.
 */
#include "generatedtable.h"
#include "outsidereader.h"
#include "recordlists.h"
#include "resultsfile.h"
#include "resultsfixtures.h"
#include "resultsmodel.h"
#include "resultstable.h"
#include "tablesource.h"
#include "xlswriter.h"
#include "xlsxworkbookwriter.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The kinds a spreadsheet reader should see: numbers in "#" below the captions, empty cells as
// empty, text elsewhere.
Rows spreadsheetKinds(const Rows& rows, const std::vector<int>& columns, int captionRow)
{
    // Same shape as rows, one letter per cell. columns is indexed by cell position, so no row may
    // have more cells than columns has entries. With captionRow 1, row 0 is the information row,
    // row 1 the captions, and "#" cells count as numbers from row 2 on.
    Rows kinds;
    for (int r = 0; r < rows.size(); ++r) {
        QStringList row;
        for (int c = 0; c < rows[r].size(); ++c) {
            // Emptiness is tested first, so an empty cell under "#" is "e", not "n".
            if (rows[r][c].isEmpty())
                row.append(QStringLiteral("e"));
            else if (r > captionRow && columns[size_t(c)] == ResultsModel::NumberColumn)
                row.append(QStringLiteral("n"));
            else
                row.append(QStringLiteral("s"));
        }
        kinds.append(row);
    }
    return kinds;
}

// The text format, worked out here independently: columns padded to the widest cell, one space
// between, a line break in a cell as a space.
Rows textLines(const Rows& rows)
{
    // Widths come from the first row's cell count, so every row must have at most that many cells;
    // no rows gives no lines.
    QList<qsizetype> widths(rows.isEmpty() ? 0 : rows[0].size(), 0);
    for (const QStringList& row : rows) {
        // The newline replacement below keeps the length, so widths taken from the raw cells still
        // hold.
        for (int c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    Rows lines;
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c) {
            QString cell = row[c];
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            // Every cell but the last is padded to its column's width plus one, so lines carry no
            // trailing blanks. With widths {1, 7}, "#" becomes "# " and then "Catalog" follows
            // unpadded. leftJustified never cuts a cell.
            line += c + 1 < row.size() ? cell.leftJustified(widths[c] + 1) : cell;
        }
        // Each line becomes a row of one cell, the shape everyFormatReadBack compares the text
        // format against.
        lines.append({line});
    }
    return lines;
}

// The child a failure test starts: it saves or appends a large table under a small file-size
// limit, with SIGXFSZ ignored so a write past the limit fails with EFBIG instead of killing it.
int childSave(const QStringList& arguments)
{
    // The arguments come in the order the parent passes them: mode, format name, path, limit in
    // bytes.
    const QString mode = arguments.value(0);
    const std::optional<ResultsFormat> format = ResultsFile::formatNamed(arguments.value(1));
    const QString path = arguments.value(2);
    const rlim_t limit = arguments.value(3).toULongLong();
    // Ignored before the limit is set, so the first write past it already returns EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit alike, so the child cannot raise it again.
    const rlimit fileSize{limit, limit};
    // Exit 4 marks a setup failure, kept apart from 3, the write failure the parent expects.
    if (!format || setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
        return 4;
    // 20,000 generated rows, meant to need far more than the limit.
    GeneratedTable table(20000);
    QString error;
    const bool ok = mode == QLatin1String("append") ? ResultsFile::append(path, *format, table, &error)
                                                    : ResultsFile::save(path, *format, table, &error);
    // The error goes to stderr whether or not the write failed; the parent reads it as the message
    // it checks.
    std::fprintf(stderr, "%s\n", error.toUtf8().constData());
    return ok ? 0 : 3;
}

} // namespace

class TestResultsWriters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void everyFormatReadBack_data();
    void everyFormatReadBack();
    void shownRowOrderIsWritten();
    void xlsSpillsOntoFurtherSheets();
    void xlsxSpillsOntoFurtherSheets();
    void xlsLongTextsAcrossContinueRecords();
    void textBeyondTheBasicPlane_data();
    void textBeyondTheBasicPlane();
    void formulaLookAlikesStayText_data();
    void formulaLookAlikesStayText();
    void controlCharactersAndMarksKept_data();
    void controlCharactersAndMarksKept();
    void csvStartsWithByteOrderMark();
    void failureLeavesOldFile_data();
    void failureLeavesOldFile();
    void folderInTheFilesPlace_data();
    void folderInTheFilesPlace();
    void searchInfoText_data();
    void searchInfoText();
    void formatNames();

private:
    // Removed with the test object. Rows that reuse a file name overwrite the earlier file.
    QTemporaryDir m_dir;
};

void TestResultsWriters::initTestCase()
{
    // Every file-writing case depends on this directory.
    QVERIFY(m_dir.isValid());
}

void TestResultsWriters::everyFormatReadBack_data()
{
    QTest::addColumn<ResultsFormat>("format");
    QTest::addColumn<bool>("withInfo");
    QTest::addColumn<std::vector<int>>("columns");
    // Three rows for each of the six formats: with everything, the record column alone, and two
    // columns without information.
    const QList<ResultsFormat> formats = {ResultsFormat::Csv,  ResultsFormat::Doc, ResultsFormat::Html,
                                          ResultsFormat::Text, ResultsFormat::Xls, ResultsFormat::Xlsx};
    for (const ResultsFormat format : formats) {
        const char* kind = readerKind(format);
        QTest::addRow("%s, all columns and the information row", kind)
            << format << true << ResultsTable::allColumns();
        QTest::addRow("%s, record column alone", kind)
            << format << false << std::vector<int>{ResultsModel::RecordColumn};
        QTest::addRow("%s, record and number, no information", kind)
            << format << false << std::vector<int>{ResultsModel::NumberColumn, ResultsModel::RecordColumn};
    }
}

void TestResultsWriters::everyFormatReadBack()
{
    QFETCH(ResultsFormat, format);
    QFETCH(bool, withInfo);
    QFETCH(std::vector<int>, columns);
    const std::unique_ptr<ResultsModel> model = troublesomeResults();
    // The information line carries non-ASCII and markup characters, which every format must carry
    // through unchanged.
    const QString info =
        withInfo ? QStringLiteral("{Date: 1/2/26 3:04:05 PM} {Keywords: 'caf\u00e9' []  AND '<&>' [c] } ")
                 : QString();
    // One file name per format, overwritten by that format's later rows.
    const QString path = m_dir.filePath(QStringLiteral("results.") + QLatin1String(readerKind(format)));
    QString error;
    QVERIFY2(ResultsFile::save(path, format, ResultsTable(*model, columns, info), &error), qPrintable(error));

    const OutsideRead read = ReadWithOutsideReader(QLatin1String(readerKind(format)), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(u'\n')));
    // A small table must fit on one sheet in every format.
    QCOMPARE(read.sheets.size(), 1);
    OutsideSheet sheet = read.sheets.first();
    Rows expected = shownRows(*model, columns, info);
    // The information row, when present, pushes the captions down by one row.
    const int captionRow = withInfo ? 1 : 0;
    switch (format) {
    case ResultsFormat::Text:
        // The text format is compared line by line against the padded layout worked out above.
        expected = textLines(expected);
        break;
    case ResultsFormat::Doc:
        // unrtf gives a line break as <br> plus a new line, which the reader drops, and prints a
        // run of spaces as one.
        for (QStringList& row : expected) {
            row.replaceInStrings(QStringLiteral("\n"), QString());
            for (QString& cell : row)
                cell = cell.simplified();
        }
        // The read side is simplified too, so runs of spaces compare equal on both sides.
        for (QStringList& row : sheet.rows) {
            for (QString& cell : row)
                cell = cell.simplified();
        }
        break;
    case ResultsFormat::Html: {
        // Every caption cell must be a header cell ("h"), and the first data cell plain text.
        QStringList captionKinds(int(columns.size()), QStringLiteral("h"));
        QCOMPARE(sheet.kinds.value(captionRow), captionKinds);
        QCOMPARE(sheet.kinds.value(captionRow + 1).value(0), QStringLiteral("s"));
        break;
    }
    case ResultsFormat::Xls:
    case ResultsFormat::Xlsx:
        // The workbooks must name their sheet and type each cell as spreadsheetKinds predicts.
        QCOMPARE(sheet.name, QStringLiteral("Results"));
        QCOMPARE(sheet.kinds, spreadsheetKinds(expected, columns, captionRow));
        break;
    case ResultsFormat::Csv:
        // A CSV must carry the byte-order mark.
        QVERIFY(read.byteOrderMark);
        break;
    }
    // After the per-format adjustments, the cells themselves must match in every format.
    QCOMPARE(sheet.rows, expected);
}

void TestResultsWriters::shownRowOrderIsWritten()
{
    const std::unique_ptr<ResultsModel> model = troublesomeResults();
    const QString path = m_dir.filePath(QStringLiteral("order.csv"));
    QString error;
    // The row order picks model rows by index. The "#" column shows each row's own number (index
    // plus one), not its place: {4, 0, 2, 1, 3} gives 5, 1, 3, 2, 4.
    QVERIFY(ResultsFile::save(path, ResultsFormat::Csv,
                              ResultsTable(*model, {ResultsModel::NumberColumn}, {}, {4, 0, 2, 1, 3}),
                              &error));
    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("csv"), path);
    QCOMPARE(read.sheets.value(0).rows, (Rows{{"#"}, {"5"}, {"1"}, {"3"}, {"2"}, {"4"}}));
}

void TestResultsWriters::xlsSpillsOntoFurtherSheets()
{
    // 70,000 results and the caption row: one full sheet, the rest on "Results 2".
    const QString path = m_dir.filePath(QStringLiteral("spill.xls"));
    QString error;
    QVERIFY2(ResultsFile::save(path, ResultsFormat::Xls, GeneratedTable(70000), &error), qPrintable(error));
    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("xls"), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    QCOMPARE(read.sheets.size(), 2);
    QCOMPARE(read.sheets[0].name, QStringLiteral("Results"));
    QCOMPARE(read.sheets[1].name, QStringLiteral("Results 2"));
    // The first sheet is full: the caption and results 1 to 65535.
    QCOMPARE(read.sheets[0].rows.size(), 65536);
    // 70,000 results plus the caption make 70,001 rows, so 4,465 are left for the second sheet.
    QCOMPARE(read.sheets[1].rows.size(), 70001 - 65536);
    QCOMPARE(read.sheets[0].rows[0], (QStringList{"#", "Catalog", "Record"}));
    QCOMPARE(read.sheets[0].rows[65535].value(0), QStringLiteral("65535"));
    // The continuation sheet starts straight with data, with no caption row.
    QCOMPARE(read.sheets[1].rows[0].value(0), QStringLiteral("65536"));
    QCOMPARE(read.sheets[1].kinds[0], (QStringList{"n", "s", "s"}));
    QCOMPARE(read.sheets[1].rows.last().value(0), QStringLiteral("70000"));
    // The generated record is its text padded with dots to 60 bytes of UTF-8.
    QCOMPARE(read.sheets[1].rows.last().value(2),
             QString::fromUtf8(QByteArray("record 70000 caf\xc3\xa9 ").leftJustified(60, '.')));
}

void TestResultsWriters::xlsxSpillsOntoFurtherSheets()
{
    const QString path = m_dir.filePath(QStringLiteral("spill.xlsx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // At most 1000 rows a sheet, written straight to an open file without going through
    // ResultsFile.
    XlsxWorkbookWriter writer(1000);
    QVERIFY2(writer.write(GeneratedTable(2500), file), qPrintable(writer.error()));
    file.close();
    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("xlsx"), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    // 2500 results plus the caption make 2501 rows: 1000, 1000 and 501.
    QCOMPARE(read.sheets.size(), 3);
    QCOMPARE(read.sheets[2].name, QStringLiteral("Results 3"));
    QCOMPARE(read.sheets[0].rows.size(), 1000);
    QCOMPARE(read.sheets[2].rows.size(), 501);
    // The first sheet holds the caption and results 1 to 999, so the second sheet starts at 1000.
    QCOMPARE(read.sheets[1].rows[0].value(0), QStringLiteral("1000"));
    QCOMPARE(read.sheets[2].rows.last().value(0), QStringLiteral("2500"));
    QCOMPARE(read.sheets[2].kinds.last(), (QStringList{"n", "s", "s"}));
}

void TestResultsWriters::xlsLongTextsAcrossContinueRecords()
{
    // Shared strings longer than one record continue in CONTINUE records, split between
    // characters; both the one-byte and the two-byte form must survive the split.
    auto model = std::make_unique<ResultsModel>();
    QByteArrayList records;
    // Lengths grow with i, so the splits fall at many different places: 7000 + 997·i one-byte
    // letters, and 4000 + 311·i alternating two- and three-byte characters after a euro sign.
    for (int i = 0; i < 12; ++i) {
        QByteArray latin = QByteArray::number(i) + ' ' + QByteArray(7000 + 997 * i, 'a' + i);
        records.append(latin);
        QByteArray wide = QByteArray::number(i) + " \xe2\x82\xac";
        for (int k = 0; k < 4000 + 311 * i; ++k)
            wide += (k % 2) ? "\xc3\xa9" : "\xe2\x82\xac";
        records.append(wide);
        // Short records between the long ones check that the strings after a split stay in step.
        records.append("short " + QByteArray::number(i));
    }
    records.append("\xe2\x82\xac" + QByteArray(40000, 'x')); // beyond Excel's cell limit: cut
    const RecordList list = listOf(records);
    model->fill(ResultsModel::CatalogColumn, 0, list, QStringLiteral("long.txt"));
    model->fill(ResultsModel::RecordColumn, 0, list, {});
    model->renumber();
    const QString path = m_dir.filePath(QStringLiteral("long.xls"));
    QString error;
    QVERIFY2(
        ResultsFile::save(path, ResultsFormat::Xls, ResultsTable(*model, ResultsTable::allColumns()), &error),
        qPrintable(error));
    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("xls"), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    const Rows& rows = read.sheets.value(0).rows;
    // 36 records from the loop, the cut one and the caption row.
    QCOMPARE(rows.size(), records.size() + 1);
    // Every record but the last must come back whole.
    for (int i = 0; i + 1 < records.size(); ++i)
        QCOMPARE(rows[i + 1].value(2), QString::fromUtf8(records[i]));
    // The last record is cut to the writer's character limit.
    QCOMPARE(rows.last().value(2), QString::fromUtf8(records.last()).left(XlsWriter::MaxCellCharacters));
}

void TestResultsWriters::textBeyondTheBasicPlane_data()
{
    QTest::addColumn<ResultsFormat>("format");
    QTest::newRow("csv") << ResultsFormat::Csv;
    QTest::newRow("html") << ResultsFormat::Html;
    QTest::newRow("xls") << ResultsFormat::Xls;
    QTest::newRow("xlsx") << ResultsFormat::Xlsx;
}

void TestResultsWriters::textBeyondTheBasicPlane()
{
    QFETCH(ResultsFormat, format);
    auto model = std::make_unique<ResultsModel>();
    // Both symbols lie outside the basic plane, so each takes a surrogate pair in a QString.
    const RecordList list = listOf({"rocket \xf0\x9f\x9a\x80 and \xf0\x9d\x84\x9e clef"});
    model->fill(ResultsModel::RecordColumn, 0, list, {});
    const QString path = m_dir.filePath(QStringLiteral("plane.") + QLatin1String(readerKind(format)));
    QString error;
    QVERIFY(ResultsFile::save(path, format, ResultsTable(*model, {ResultsModel::RecordColumn}), &error));
    const OutsideRead read = ReadWithOutsideReader(QLatin1String(readerKind(format)), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    // Row 1, since row 0 holds the caption.
    QCOMPARE(read.sheets.value(0).rows.value(1).value(0),
             QString::fromUtf8("rocket \xf0\x9f\x9a\x80 and \xf0\x9d\x84\x9e clef"));
}

void TestResultsWriters::failureLeavesOldFile_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("format");
    // Saving is tried in all six formats, appending only in the two formats canAppend allows.
    for (const char* format : {"csv", "doc", "html", "txt", "xls", "xlsx"})
        QTest::addRow("save %s", format) << QStringLiteral("save") << QString::fromLatin1(format);
    for (const char* format : {"csv", "html"})
        QTest::addRow("append %s", format) << QStringLiteral("append") << QString::fromLatin1(format);
}

void TestResultsWriters::failureLeavesOldFile()
{
    QFETCH(QString, mode);
    QFETCH(QString, format);
    // One folder per row, so the directory listing at the end sees only this row's files.
    const QString folder = m_dir.filePath(mode + QLatin1Char('-') + format);
    QVERIFY(QDir().mkpath(folder));
    // The error message must name the file as "full." plus the format, not the whole path.
    const QString path = folder + QStringLiteral("/full.") + format;
    // Content of the format, so an append takes it.
    const QByteArray old =
        format == QLatin1String("csv")
            ? QByteArray("the old file,which must survive\r\n")
            : QByteArray("<html><body><p>the old file, which must survive</p></body></html>\n");
    writeFile(path, old);

    // A file-size limit far below what the table needs: the disk is "full" for the child alone.
    QProcess child;
    // The child is this same executable, which main sends to childSave on "--child".
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), mode, format, path, QStringLiteral("65536")});
    // Writing 20,000 rows may take a while; two minutes before the case gives up.
    QVERIFY(child.waitForFinished(120000));
    const QString message = QString::fromUtf8(child.readAllStandardError()).trimmed();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // Exit 3 means the save or append ran and reported failure; the message is shown if it did
    // not.
    QVERIFY2(child.exitCode() == 3, qPrintable(message));
    QVERIFY2(message.startsWith(QStringLiteral("Cannot write 'full.")), qPrintable(message));
    // The system's reason, never "Unknown error".
    QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(message));
    // The old file must survive byte for byte.
    QCOMPARE(readAll(path), old);
    // No temporary file is left beside it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
}

void TestResultsWriters::folderInTheFilesPlace_data()
{
    QTest::addColumn<bool>("append");
    QTest::addColumn<ResultsFormat>("format");
    QTest::newRow("save csv") << false << ResultsFormat::Csv;
    QTest::newRow("save xls") << false << ResultsFormat::Xls;
    QTest::newRow("save xlsx") << false << ResultsFormat::Xlsx;
    QTest::newRow("append html") << true << ResultsFormat::Html;
}

void TestResultsWriters::folderInTheFilesPlace()
{
    QFETCH(bool, append);
    QFETCH(ResultsFormat, format);
    const QString path = m_dir.filePath(QStringLiteral("a folder"));
    // The folder holds a subfolder, which must still be there after the failed write.
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    QString error;
    const GeneratedTable table(10);
    QVERIFY(!(append ? ResultsFile::append(path, format, table, &error)
                     : ResultsFile::save(path, format, table, &error)));
    // A refused write must still explain itself.
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
}

void TestResultsWriters::formulaLookAlikesStayText_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("guarded");
    // guarded means the CSV and HTML output must start the record with an apostrophe.
    QTest::newRow("= formula") << QByteArray("=1+1") << true;
    QTest::newRow("= hyperlink") << QByteArray("=HYPERLINK(\"http://evil.example/\",\"click\")") << true;
    QTest::newRow("+ formula") << QByteArray("+1+1") << true;
    QTest::newRow("- formula") << QByteArray("-2+3") << true;
    QTest::newRow("@ function") << QByteArray("@SUM(A1)") << true;
    QTest::newRow("- before a word") << QByteArray("-cmd") << true;
    QTest::newRow("- before a price with a currency") << QByteArray("-12,50 EUR") << true;
    // Plain signed numbers, with either decimal mark, stay as they are.
    QTest::newRow("negative number") << QByteArray("-5") << false;
    QTest::newRow("signed decimal") << QByteArray("+3.50") << false;
    QTest::newRow("signed decimal comma") << QByteArray("-1.234,50") << false;
    QTest::newRow("sign alone") << QByteArray("-") << false;
    QTest::newRow("= inside") << QByteArray("a=b") << false;
    // A spreadsheet drops blanks, control characters, U+FFFE and U+FFFF before it looks.
    QTest::newRow("blank before =") << QByteArray(" =1") << true;
    QTest::newRow("TAB and blanks before -") << QByteArray("\t  -cmd") << true;
    QTest::newRow("U+FFFF before =") << QByteArray("\xEF\xBF\xBF=1") << true;
    QTest::newRow("U+FFFE before @") << QByteArray("\xEF\xBF\xBE@SUM(A1)") << true;
    QTest::newRow("blank before a negative number") << QByteArray(" -5") << false;
    // U+FFFD is not among the characters a spreadsheet drops, so the = is no longer first.
    QTest::newRow("another character before =") << QByteArray("\xEF\xBF\xBD=1") << false;
    // A record already starting with an apostrophe gets no second one.
    QTest::newRow("apostrophe already") << QByteArray("'=1") << false;
}

void TestResultsWriters::formulaLookAlikesStayText()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, guarded);
    auto model = std::make_unique<ResultsModel>();
    const RecordList list = listOf({record});
    model->fill(ResultsModel::CatalogColumn, 0, list, QStringLiteral("prices.txt"));
    model->fill(ResultsModel::RecordColumn, 0, list, {});
    model->renumber();
    const QString expected = (guarded ? QStringLiteral("'") : QString()) + QString::fromUtf8(record);
    // The text formats, which a spreadsheet may open, must guard the record.
    for (const ResultsFormat format : {ResultsFormat::Csv, ResultsFormat::Html}) {
        const QString path = m_dir.filePath(QStringLiteral("formula.") + QLatin1String(readerKind(format)));
        QString error;
        QVERIFY2(ResultsFile::save(path, format, ResultsTable(*model, ResultsTable::allColumns()), &error),
                 qPrintable(error));
        const OutsideRead read = ReadWithOutsideReader(QLatin1String(readerKind(format)), path);
        QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
        QCOMPARE(read.sheets.value(0).rows.value(1), (QStringList{"1", "prices.txt", expected}));
    }
    // The workbooks hold text cells, which never run: the record goes there as it is.
    for (const ResultsFormat format : {ResultsFormat::Xls, ResultsFormat::Xlsx}) {
        const QString path = m_dir.filePath(QStringLiteral("formula.") + QLatin1String(readerKind(format)));
        QString error;
        // Only the record column, so row 1 cell 0 is the record itself.
        QVERIFY(ResultsFile::save(path, format, ResultsTable(*model, {ResultsModel::RecordColumn}), &error));
        const OutsideRead read = ReadWithOutsideReader(QLatin1String(readerKind(format)), path);
        QCOMPARE(read.sheets.value(0).rows.value(1).value(0), QString::fromUtf8(record));
    }
}

void TestResultsWriters::controlCharactersAndMarksKept_data()
{
    QTest::addColumn<ResultsFormat>("format");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("expected");
    // The length is given, so the NUL and the bytes after it stay in the array.
    const QByteArray nul("nul\0byte after", 14);
    const QByteArray controls = "esc\x1b[0m, \x01 and \x7f";
    const QByteArray mark = "\xEF\xBB\xBFmarked";
    const QByteArray blanks = "two  blanks\tand\t\ttabs   ";
    const QByteArray nonCharacters = "non\xEF\xBF\xBF char \xEF\xBF\xBE_xFFFF_";
    const QString nonCharactersText = QStringLiteral("non") + QChar(0xFFFF) + QStringLiteral(" char ") +
                                      QChar(0xFFFE) + QStringLiteral("_xFFFF_");
    // (QString::fromUtf8 would drop the mark itself.)
    const QString markText = QChar(0xFEFF) + QStringLiteral("marked");
    for (const ResultsFormat format : {ResultsFormat::Csv, ResultsFormat::Doc, ResultsFormat::Html,
                                       ResultsFormat::Text, ResultsFormat::Xls, ResultsFormat::Xlsx}) {
        const char* kind = readerKind(format);
        QTest::addRow("%s: byte-order mark at the start", kind) << format << mark << markText;
    }
    for (const ResultsFormat format : {ResultsFormat::Csv, ResultsFormat::Xls, ResultsFormat::Xlsx}) {
        const char* kind = readerKind(format);
        // The records here are ASCII bar the NUL, so fromLatin1 gives the same text the writer
        // receives.
        QTest::addRow("%s: NUL", kind) << format << nul << QString::fromLatin1(nul);
        QTest::addRow("%s: ESC, 0x01, DEL", kind) << format << controls << QString::fromLatin1(controls);
        QTest::addRow("%s: blanks and TABs", kind) << format << blanks << QString::fromLatin1(blanks);
        // Valid UTF-8, but no XML document may hold them: an .xlsx escapes them as _xFFFF_.
        QTest::addRow("%s: U+FFFF and U+FFFE", kind) << format << nonCharacters << nonCharactersText;
    }
    // A page holds no control characters: each is shown by its picture (U+2400 + code).
    QTest::newRow("html: NUL") << ResultsFormat::Html << nul << QStringLiteral("nul\u2400byte after");
    QTest::newRow("html: ESC, 0x01, DEL")
        << ResultsFormat::Html << controls << QStringLiteral("esc\u241b[0m, \u2401 and \u2421");
    QTest::newRow("html: blanks and TABs") << ResultsFormat::Html << blanks << QString::fromLatin1(blanks);
}

void TestResultsWriters::controlCharactersAndMarksKept()
{
    QFETCH(ResultsFormat, format);
    QFETCH(QByteArray, record);
    QFETCH(QString, expected);
    auto model = std::make_unique<ResultsModel>();
    // A second record checks that the odd characters neither end the first record early nor run
    // into the next.
    const RecordList list = listOf({record, "after"});
    model->fill(ResultsModel::RecordColumn, 0, list, {});
    const QString path = m_dir.filePath(QStringLiteral("controls.") + QLatin1String(readerKind(format)));
    QString error;
    QVERIFY2(ResultsFile::save(path, format, ResultsTable(*model, {ResultsModel::RecordColumn}), &error),
             qPrintable(error));
    const OutsideRead read = ReadWithOutsideReader(QLatin1String(readerKind(format)), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(u'\n')));
    const Rows& rows = read.sheets.value(0).rows;
    // The caption and the two records.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[1].value(0), expected);
    QCOMPARE(rows[2].value(0), QStringLiteral("after"));
    if (format == ResultsFormat::Html) {
        // Shown as the grid shows it: blanks and TABs are not collapsed.
        QVERIFY(readAll(path).contains("<table style=\"white-space: pre-wrap\">"));
    }
}

void TestResultsWriters::csvStartsWithByteOrderMark()
{
    const std::unique_ptr<ResultsModel> model = troublesomeResults();
    const QString path = m_dir.filePath(QStringLiteral("marked.csv"));
    QString error;
    QVERIFY(ResultsFile::save(path, ResultsFormat::Csv, ResultsTable(*model, ResultsTable::allColumns()),
                              &error));
    const QByteArray content = readAll(path);
    // The mark comes first, then the caption line ending in CR LF.
    QVERIFY(content.startsWith("\xEF\xBB\xBF#,Catalog,Record\r\n"));
    // Searching from byte 1 finds no second mark: it appears once, at the start.
    QCOMPARE(content.indexOf("\xEF\xBB\xBF", 1), -1);
}

void TestResultsWriters::searchInfoText_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("priceRange");
    QTest::addColumn<QString>("expected");
    QTest::newRow("afternoon") << QDateTime(QDate(2026, 3, 7), QTime(15, 4, 5)) << QString()
                               << QStringLiteral(
                                      "{Date: 3/7/26 3:04:05 PM UTC} {Keywords: 'car' [c]  AND 'red' [] } ");
    // At exactly midnight only the date is shown, with neither a time nor "UTC".
    QTest::newRow("exactly midnight")
        << QDateTime(QDate(2026, 12, 31), QTime(0, 0)) << QString()
        << QStringLiteral("{Date: 12/31/26} {Keywords: 'car' [c]  AND 'red' [] } ");
    // One millisecond later the time and zone appear, as 12:00:00 AM.
    QTest::newRow("a millisecond after midnight")
        << QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0, 1)) << QString()
        << QStringLiteral("{Date: 12/31/26 12:00:00 AM UTC} {Keywords: 'car' [c]  AND 'red' [] } ");
    QTest::newRow("price range, a block after the keywords")
        << QDateTime(QDate(2026, 12, 31), QTime(0, 0)) << QStringLiteral("{Price: 20 to 40}")
        << QStringLiteral("{Date: 12/31/26} {Keywords: 'car' [c]  AND 'red' [] } {Price: 20 to 40} ");
}

void TestResultsWriters::searchInfoText()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, priceRange);
    QFETCH(QString, expected);
    // The date and time are taken as UTC whatever the row's QDateTime carries, so the text always
    // ends with "UTC".
    const QDateTime utc(now.date(), now.time(), Qt::UTC);
    // Newer locale data puts a narrow no-break space before AM and PM.
    QString text = SearchInfoText(utc, QStringLiteral("'car' [c]  AND 'red' [] "), priceRange,
                                  QLocale(QLocale::English, QLocale::UnitedStates));
    // The narrow no-break space is turned into a plain one, so older and newer locale data give
    // the same text.
    QCOMPARE(text.replace(QChar(0x202F), QLatin1Char(' ')), expected);
}

void TestResultsWriters::formatNames()
{
    QCOMPARE(ResultsFile::formatNamed(QStringLiteral("xlsx")), ResultsFormat::Xlsx);
    // Names are matched regardless of case.
    QCOMPARE(ResultsFile::formatNamed(QStringLiteral("TXT")), ResultsFormat::Text);
    QCOMPARE(ResultsFile::formatNamed(QStringLiteral("doc")), ResultsFormat::Doc);
    // An unknown name gives no format.
    QVERIFY(!ResultsFile::formatNamed(QStringLiteral("pdf")));
    QVERIFY(ResultsFile::canAppend(ResultsFormat::Csv));
    QVERIFY(ResultsFile::canAppend(ResultsFormat::Html));
    QVERIFY(!ResultsFile::canAppend(ResultsFormat::Text));
}

int main(int argc, char** argv)
{
    // Checked before any QCoreApplication exists, so the child never enters the test runner.
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        // mid(2) drops the program path and "--child", leaving mode, format, path and limit.
        return childSave(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    TestResultsWriters test;
    // QTest parses the command line itself, so a normal run can pick test functions and rows.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resultswriters.moc"
