#include "outsidereader.h"
#include "recordlists.h"
#include "resultsfile.h"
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

using Rows = QList<QStringList>;

// A large table made up as it is read: "#", "Catalog", "Record", then numbered results.
class GeneratedTable final : public TableSource
{
public:
    explicit GeneratedTable(qint64 results, int recordLength = 60)
        : m_results(results), m_length(recordLength)
    {
    }

    qint64 rowCount() const override { return m_results + 1; }
    int columnCount() const override { return 3; }
    QByteArrayView cell(qint64 row, int column, QByteArray& scratch) const override
    {
        static const char* const captions[] = {"#", "Catalog", "Record"};
        if (row == 0)
            return captions[column];
        if (column == 0)
            scratch = QByteArray::number(row);
        else if (column == 1)
            scratch = "big.txt";
        else
            scratch = ("record " + QByteArray::number(row) + " caf\xc3\xa9 ").leftJustified(m_length, '.');
        return scratch;
    }
    bool isCaptionRow(qint64 row) const override { return row == 0; }
    bool isNumberColumn(int column) const override { return column == 0; }

private:
    qint64 m_results;
    int m_length;
};

// Results as a search leaves them, with the cells that trouble file formats: commas, quotes,
// markup characters, UTF-8 and Windows-1252 accents, an edited record with a line break.
std::unique_ptr<ResultsModel> troublesomeResults()
{
    auto model = std::make_unique<ResultsModel>();
    const RecordList first = listOf(
        {"Kettle, steel \"Deluxe\" 12.50", "a < b & c > d", "caf\xc3\xa9 cr\xc3\xa8me 3,50 \xe2\x82\xac"});
    const RecordList second = listOf({"Caf\xe9 na\xefve \x80 5", "to be edited"});
    model->fill(ResultsModel::CatalogColumn, 0, first, QStringLiteral("prices.txt"));
    model->fill(ResultsModel::RecordColumn, 0, first, {});
    model->fill(ResultsModel::CatalogColumn, 3, second, QStringLiteral("\u00dcmlaut, list.csv"));
    model->fill(ResultsModel::RecordColumn, 3, second, {});
    model->renumber();
    model->setCell(ResultsModel::RecordColumn, 4, QStringLiteral("two\nlines"));
    return model;
}

// What the grid shows, row by row, as a saved file must hold it.
Rows shownRows(const ResultsModel& model, const std::vector<int>& columns, const QString& info)
{
    Rows rows;
    if (!info.isEmpty()) {
        QStringList row;
        for (const int column : columns)
            row.append(column == ResultsModel::RecordColumn ? info : QString());
        rows.append(row);
    }
    QStringList captions;
    for (const int column : columns)
        captions.append(model.headerData(column, Qt::Horizontal).toString());
    rows.append(captions);
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (const int column : columns)
            row.append(model.cellText(column, r));
        rows.append(row);
    }
    return rows;
}

// The kinds a spreadsheet reader should see: numbers in "#" below the captions, empty cells as
// empty, text elsewhere.
Rows spreadsheetKinds(const Rows& rows, const std::vector<int>& columns, int captionRow)
{
    Rows kinds;
    for (int r = 0; r < rows.size(); ++r) {
        QStringList row;
        for (int c = 0; c < rows[r].size(); ++c) {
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
    QList<qsizetype> widths(rows.isEmpty() ? 0 : rows[0].size(), 0);
    for (const QStringList& row : rows) {
        for (int c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    Rows lines;
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c) {
            QString cell = row[c];
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            line += c + 1 < row.size() ? cell.leftJustified(widths[c] + 1) : cell;
        }
        lines.append({line});
    }
    return lines;
}

const char* readerKind(ResultsFormat format)
{
    static const char* const kinds[] = {"csv", "doc", "html", "txt", "xls", "xlsx"};
    return kinds[int(format)];
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// The child a failure test starts: it saves or appends a large table under a small file-size
// limit, with SIGXFSZ ignored so a write past the limit fails with EFBIG instead of killing it.
int childSave(const QStringList& arguments)
{
    const QString mode = arguments.value(0);
    const std::optional<ResultsFormat> format = ResultsFile::formatNamed(arguments.value(1));
    const QString path = arguments.value(2);
    const rlim_t limit = arguments.value(3).toULongLong();
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    if (!format || setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
        return 4;
    GeneratedTable table(20000);
    QString error;
    const bool ok = mode == QLatin1String("append") ? ResultsFile::append(path, *format, table, &error)
                                                    : ResultsFile::save(path, *format, table, &error);
    std::fprintf(stderr, "%s\n", error.toUtf8().constData());
    return ok ? 0 : 3;
}

} // namespace

Q_DECLARE_METATYPE(ResultsFormat)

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
    void appendCsv_data();
    void appendCsv();
    void appendHtml_data();
    void appendHtml();
    void appendRefusesOtherFormats();
    void appendRefusesForeignContent_data();
    void appendRefusesForeignContent();
    void appendHtmlInDeclaredCharset_data();
    void appendHtmlInDeclaredCharset();
    void formulaLookAlikesStayText_data();
    void formulaLookAlikesStayText();
    void controlCharactersAndMarksKept_data();
    void controlCharactersAndMarksKept();
    void csvStartsWithByteOrderMark();
    void failureLeavesOldFile_data();
    void failureLeavesOldFile();
    void folderInTheFilesPlace_data();
    void folderInTheFilesPlace();
    void readOnlyFolder();
    void searchInfoText_data();
    void searchInfoText();
    void formatNames();

private:
    QTemporaryDir m_dir;
};

void TestResultsWriters::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestResultsWriters::everyFormatReadBack_data()
{
    QTest::addColumn<ResultsFormat>("format");
    QTest::addColumn<bool>("withInfo");
    QTest::addColumn<std::vector<int>>("columns");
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
    const QString info =
        withInfo ? QStringLiteral("{Date: 1/2/26 3:04:05 PM} {Keywords: 'caf\u00e9' []  AND '<&>' [c] } ")
                 : QString();
    const QString path = m_dir.filePath(QStringLiteral("results.") + QLatin1String(readerKind(format)));
    QString error;
    QVERIFY2(ResultsFile::save(path, format, ResultsTable(*model, columns, info), &error), qPrintable(error));

    const OutsideRead read = ReadWithOutsideReader(QLatin1String(readerKind(format)), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(u'\n')));
    QCOMPARE(read.sheets.size(), 1);
    OutsideSheet sheet = read.sheets.first();
    Rows expected = shownRows(*model, columns, info);
    const int captionRow = withInfo ? 1 : 0;
    switch (format) {
    case ResultsFormat::Text:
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
        for (QStringList& row : sheet.rows) {
            for (QString& cell : row)
                cell = cell.simplified();
        }
        break;
    case ResultsFormat::Html: {
        QStringList captionKinds(int(columns.size()), QStringLiteral("h"));
        QCOMPARE(sheet.kinds.value(captionRow), captionKinds);
        QCOMPARE(sheet.kinds.value(captionRow + 1).value(0), QStringLiteral("s"));
        break;
    }
    case ResultsFormat::Xls:
    case ResultsFormat::Xlsx:
        QCOMPARE(sheet.name, QStringLiteral("Results"));
        QCOMPARE(sheet.kinds, spreadsheetKinds(expected, columns, captionRow));
        break;
    case ResultsFormat::Csv:
        QVERIFY(read.byteOrderMark);
        break;
    }
    QCOMPARE(sheet.rows, expected);
}

void TestResultsWriters::shownRowOrderIsWritten()
{
    const std::unique_ptr<ResultsModel> model = troublesomeResults();
    const QString path = m_dir.filePath(QStringLiteral("order.csv"));
    QString error;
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
    QCOMPARE(read.sheets[0].rows.size(), 65536);
    QCOMPARE(read.sheets[1].rows.size(), 70001 - 65536);
    QCOMPARE(read.sheets[0].rows[0], (QStringList{"#", "Catalog", "Record"}));
    QCOMPARE(read.sheets[0].rows[65535].value(0), QStringLiteral("65535"));
    QCOMPARE(read.sheets[1].rows[0].value(0), QStringLiteral("65536"));
    QCOMPARE(read.sheets[1].kinds[0], (QStringList{"n", "s", "s"}));
    QCOMPARE(read.sheets[1].rows.last().value(0), QStringLiteral("70000"));
    QCOMPARE(read.sheets[1].rows.last().value(2),
             QString::fromUtf8(QByteArray("record 70000 caf\xc3\xa9 ").leftJustified(60, '.')));
}

void TestResultsWriters::xlsxSpillsOntoFurtherSheets()
{
    const QString path = m_dir.filePath(QStringLiteral("spill.xlsx"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    XlsxWorkbookWriter writer(1000);
    QVERIFY2(writer.write(GeneratedTable(2500), file), qPrintable(writer.error()));
    file.close();
    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("xlsx"), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    QCOMPARE(read.sheets.size(), 3);
    QCOMPARE(read.sheets[2].name, QStringLiteral("Results 3"));
    QCOMPARE(read.sheets[0].rows.size(), 1000);
    QCOMPARE(read.sheets[2].rows.size(), 501);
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
    for (int i = 0; i < 12; ++i) {
        QByteArray latin = QByteArray::number(i) + ' ' + QByteArray(7000 + 997 * i, 'a' + i);
        records.append(latin);
        QByteArray wide = QByteArray::number(i) + " \xe2\x82\xac";
        for (int k = 0; k < 4000 + 311 * i; ++k)
            wide += (k % 2) ? "\xc3\xa9" : "\xe2\x82\xac";
        records.append(wide);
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
    QCOMPARE(rows.size(), records.size() + 1);
    for (int i = 0; i + 1 < records.size(); ++i)
        QCOMPARE(rows[i + 1].value(2), QString::fromUtf8(records[i]));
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
    const RecordList list = listOf({"rocket \xf0\x9f\x9a\x80 and \xf0\x9d\x84\x9e clef"});
    model->fill(ResultsModel::RecordColumn, 0, list, {});
    const QString path = m_dir.filePath(QStringLiteral("plane.") + QLatin1String(readerKind(format)));
    QString error;
    QVERIFY(ResultsFile::save(path, format, ResultsTable(*model, {ResultsModel::RecordColumn}), &error));
    const OutsideRead read = ReadWithOutsideReader(QLatin1String(readerKind(format)), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    QCOMPARE(read.sheets.value(0).rows.value(1).value(0),
             QString::fromUtf8("rocket \xf0\x9f\x9a\x80 and \xf0\x9d\x84\x9e clef"));
}

void TestResultsWriters::appendCsv_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("joint");
    QTest::newRow("old file ends its last line") << QByteArray("a,b,c\r\n1,x.txt,old\r\n") << QByteArray();
    QTest::newRow("old last line has no line end")
        << QByteArray("a,b,c\r\n1,x.txt,old") << QByteArray("\r\n");
    QTest::newRow("empty old file") << QByteArray() << QByteArray();
    QTest::newRow("old file starts with the byte-order mark")
        << QByteArray("\xEF\xBB\xBF#,Catalog,Record\r\n1,x.txt,old\r\n") << QByteArray();
    QTest::newRow("old file is the byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << QByteArray();
}

void TestResultsWriters::appendCsv()
{
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, joint);
    const QString path = m_dir.filePath(QStringLiteral("append.csv"));
    writeFile(path, old);
    const std::unique_ptr<ResultsModel> model = troublesomeResults();
    QString error;
    QVERIFY2(ResultsFile::append(path, ResultsFormat::Csv, ResultsTable(*model, ResultsTable::allColumns()),
                                 &error),
             qPrintable(error));
    const QByteArray content = readAll(path);
    QVERIFY(content.startsWith(old + joint));
    // Rows added to a file never carry the byte-order mark into its middle; an empty file starts
    // with it as a new one does.
    QCOMPARE(content.indexOf("\xEF\xBB\xBF", 1), -1);
    QCOMPARE(content.startsWith("\xEF\xBB\xBF"), old.isEmpty() || old.startsWith("\xEF\xBB\xBF"));

    const QString added = m_dir.filePath(QStringLiteral("added.csv"));
    writeFile(added, content.mid(old.size() + joint.size()));
    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("csv"), added);
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(u'\n')));
    QCOMPARE(read.sheets.value(0).rows, shownRows(*model, ResultsTable::allColumns(), {}));
}

void TestResultsWriters::appendHtml_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("complete");
    QTest::newRow("page with a body")
        << QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Prices</title>\n</head>\n<body>\n<p>Old prices</p>\n")
        << QByteArray("</BODY>\n</html>\n") << true;
    QTest::newRow("fragment without a body") << QByteArray("<p>Old prices</p>\n") << QByteArray() << false;
    QTest::newRow("last </body> inside a comment")
        << QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Prices</title>\n</head>\n<body>\n<p>Old prices</p>\n")
        << QByteArray("</body>\n<!-- the old footer: </body> -->\n</html>\n") << true;
    QTest::newRow("</body> inside a script")
        << QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Prices</title>\n</head>\n<body>\n<p>Old prices</p>\n")
        << QByteArray("</body>\n<script>let s = \"</body>\";</script>\n</html>\n") << false;
    QTest::newRow("page without </body>")
        << QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Prices</title>\n</head>\n<p>Old prices</p>\n")
        << QByteArray("</html>\n<!-- end -->\n") << false;
}

void TestResultsWriters::appendHtml()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, complete);
    const QString path = m_dir.filePath(QStringLiteral("append.html"));
    writeFile(path, before + after);
    const std::unique_ptr<ResultsModel> model = troublesomeResults();
    QString error;
    for (int times = 0; times < 2; ++times) {
        QVERIFY2(ResultsFile::append(path, ResultsFormat::Html,
                                     ResultsTable(*model, ResultsTable::allColumns()), &error),
                 qPrintable(error));
    }
    const QByteArray content = readAll(path);
    QVERIFY(content.startsWith(before + "<table"));
    QVERIFY(content.endsWith("</table>\n" + after));

    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("html"), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    if (complete)
        QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(u'\n')));
    const Rows once = shownRows(*model, ResultsTable::allColumns(), {});
    QCOMPARE(read.sheets.value(0).rows, once + once);
}

void TestResultsWriters::appendRefusesOtherFormats()
{
    const QString path = m_dir.filePath(QStringLiteral("refused.xls"));
    writeFile(path, "old");
    QString error;
    QVERIFY(!ResultsFile::append(path, ResultsFormat::Xls, GeneratedTable(3), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(path), QByteArray("old"));
}

void TestResultsWriters::failureLeavesOldFile_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("format");
    for (const char* format : {"csv", "doc", "html", "txt", "xls", "xlsx"})
        QTest::addRow("save %s", format) << QStringLiteral("save") << QString::fromLatin1(format);
    for (const char* format : {"csv", "html"})
        QTest::addRow("append %s", format) << QStringLiteral("append") << QString::fromLatin1(format);
}

void TestResultsWriters::failureLeavesOldFile()
{
    QFETCH(QString, mode);
    QFETCH(QString, format);
    const QString folder = m_dir.filePath(mode + QLatin1Char('-') + format);
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/full.") + format;
    // Content of the format, so an append takes it.
    const QByteArray old =
        format == QLatin1String("csv")
            ? QByteArray("the old file,which must survive\r\n")
            : QByteArray("<html><body><p>the old file, which must survive</p></body></html>\n");
    writeFile(path, old);

    // A file-size limit far below what the table needs: the disk is "full" for the child alone.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), mode, format, path, QStringLiteral("65536")});
    QVERIFY(child.waitForFinished(120000));
    const QString message = QString::fromUtf8(child.readAllStandardError()).trimmed();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2(child.exitCode() == 3, qPrintable(message));
    QVERIFY2(message.startsWith(QStringLiteral("Cannot write 'full.")), qPrintable(message));
    // The system's reason, never "Unknown error".
    QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(message));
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
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    QString error;
    const GeneratedTable table(10);
    QVERIFY(!(append ? ResultsFile::append(path, format, table, &error)
                     : ResultsFile::save(path, format, table, &error)));
    QVERIFY(!error.isEmpty());
    QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
}

void TestResultsWriters::readOnlyFolder()
{
    if (::geteuid() == 0)
        QSKIP("the superuser writes into read-only folders");
    const QString folder = m_dir.filePath(QStringLiteral("read-only"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/old.csv");
    writeFile(path, "old\r\n");
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString error;
    const bool saved = ResultsFile::save(path, ResultsFormat::Csv, GeneratedTable(10), &error);
    const QByteArray afterSave = readAll(path);
    // An append is made in the file itself: the folder need not be writable, as for ">>".
    QString appendError;
    const bool appended = ResultsFile::append(path, ResultsFormat::Csv, GeneratedTable(10), &appendError);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!saved);
    QCOMPARE(afterSave, QByteArray("old\r\n"));
    QVERIFY2(appended, qPrintable(appendError));
    QVERIFY(readAll(path).startsWith("old\r\n#,Catalog,Record\r\n"));
}

void TestResultsWriters::appendRefusesForeignContent_data()
{
    QTest::addColumn<ResultsFormat>("format");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QString>("reason");
    const QByteArray zip = QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) + QByteArray(40, 'z');
    const QByteArray ole = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(40, '\0');
    const QByteArray page = "<!DOCTYPE html>\n<html><body><p>x</p></body></html>\n";
    QTest::newRow("csv onto an xlsx workbook") << ResultsFormat::Csv << zip << QStringLiteral("zip archive");
    QTest::newRow("csv onto an xls workbook") << ResultsFormat::Csv << ole << QStringLiteral("OLE2");
    QTest::newRow("csv onto an html page") << ResultsFormat::Csv << page << QStringLiteral("HTML");
    QTest::newRow("csv onto a page with a byte-order mark")
        << ResultsFormat::Csv << "\xEF\xBB\xBF  " + page << QStringLiteral("HTML");
    QTest::newRow("html onto an xlsx workbook")
        << ResultsFormat::Html << zip << QStringLiteral("zip archive");
    QTest::newRow("html onto a csv file")
        << ResultsFormat::Html << QByteArray("#,Catalog,Record\r\n1,a.txt,old\r\n")
        << QStringLiteral("not an HTML page");
    QTest::newRow("html onto UTF-16 text")
        << ResultsFormat::Html << QByteArray("\xFF\xFE<\0h\0", 6) << QStringLiteral("UTF-16");
}

void TestResultsWriters::appendRefusesForeignContent()
{
    QFETCH(ResultsFormat, format);
    QFETCH(QByteArray, old);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(QStringLiteral("book.target"));
    writeFile(path, old);
    const std::unique_ptr<ResultsModel> model = troublesomeResults();
    QString error;
    QVERIFY(!ResultsFile::append(path, format, ResultsTable(*model, ResultsTable::allColumns()), &error));
    QVERIFY2(error.startsWith(QStringLiteral("Cannot append to 'book.target': ")), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(readAll(path), old);
}

void TestResultsWriters::appendHtmlInDeclaredCharset_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("cafe");
    QTest::addColumn<QByteArray>("euro");
    QTest::newRow("windows-1252") << QByteArray("<meta charset=\"windows-1252\">") << QByteArray("caf\xe9")
                                  << QByteArray("\x80");
    QTest::newRow("iso-8859-1 by http-equiv")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">")
        << QByteArray("caf\xe9") << QByteArray("\x80");
    QTest::newRow("another charset") << QByteArray("<meta charset=\"koi8-r\">") << QByteArray("caf&#233;")
                                     << QByteArray("&#8364;");
    QTest::newRow("no charset") << QByteArray() << QByteArray("caf&#233;") << QByteArray("&#8364;");
    QTest::newRow("utf-8") << QByteArray("<meta charset=\"utf-8\">") << QByteArray("caf\xc3\xa9")
                           << QByteArray("\xe2\x82\xac");
}

void TestResultsWriters::appendHtmlInDeclaredCharset()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, cafe);
    QFETCH(QByteArray, euro);
    const QString path = m_dir.filePath(QStringLiteral("charset.html"));
    const QByteArray old =
        "<!DOCTYPE html>\n<html>\n<head>\n" + head + "\n<title>Old</title>\n</head>\n<body>\n";
    writeFile(path, old + "</body>\n</html>\n");
    auto model = std::make_unique<ResultsModel>();
    const RecordList list = listOf({"caf\xc3\xa9 3,50 \xe2\x82\xac", "rocket \xf0\x9f\x9a\x80"});
    model->fill(ResultsModel::RecordColumn, 0, list, {});
    QString error;
    QVERIFY2(ResultsFile::append(path, ResultsFormat::Html,
                                 ResultsTable(*model, {ResultsModel::RecordColumn}), &error),
             qPrintable(error));
    const QByteArray content = readAll(path);
    QVERIFY2(content.contains("<td>" + cafe + " 3,50 " + euro + "</td>"), content.constData());
    // A character the page's charset lacks is a character reference.
    if (!head.contains("utf-8"))
        QVERIFY2(content.contains("<td>rocket &#128640;</td>"), content.constData());

    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("html"), path);
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    QCOMPARE(read.sheets.value(0).rows, (Rows{{"Record"},
                                              {QString::fromUtf8("caf\xc3\xa9 3,50 \xe2\x82\xac")},
                                              {QString::fromUtf8("rocket \xf0\x9f\x9a\x80")}}));
}

void TestResultsWriters::formulaLookAlikesStayText_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("guarded");
    QTest::newRow("= formula") << QByteArray("=1+1") << true;
    QTest::newRow("= hyperlink") << QByteArray("=HYPERLINK(\"http://evil.example/\",\"click\")") << true;
    QTest::newRow("+ formula") << QByteArray("+1+1") << true;
    QTest::newRow("- formula") << QByteArray("-2+3") << true;
    QTest::newRow("@ function") << QByteArray("@SUM(A1)") << true;
    QTest::newRow("- before a word") << QByteArray("-cmd") << true;
    QTest::newRow("- before a price with a currency") << QByteArray("-12,50 EUR") << true;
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
    QTest::newRow("another character before =") << QByteArray("\xEF\xBF\xBD=1") << false;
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
    QVERIFY(content.startsWith("\xEF\xBB\xBF#,Catalog,Record\r\n"));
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
    QTest::newRow("exactly midnight")
        << QDateTime(QDate(2026, 12, 31), QTime(0, 0)) << QString()
        << QStringLiteral("{Date: 12/31/26} {Keywords: 'car' [c]  AND 'red' [] } ");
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
    const QDateTime utc(now.date(), now.time(), Qt::UTC);
    // Newer locale data puts a narrow no-break space before AM and PM.
    QString text = SearchInfoText(utc, QStringLiteral("'car' [c]  AND 'red' [] "), priceRange,
                                  QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(text.replace(QChar(0x202F), QLatin1Char(' ')), expected);
}

void TestResultsWriters::formatNames()
{
    QCOMPARE(ResultsFile::formatNamed(QStringLiteral("xlsx")), ResultsFormat::Xlsx);
    QCOMPARE(ResultsFile::formatNamed(QStringLiteral("TXT")), ResultsFormat::Text);
    QCOMPARE(ResultsFile::formatNamed(QStringLiteral("doc")), ResultsFormat::Doc);
    QVERIFY(!ResultsFile::formatNamed(QStringLiteral("pdf")));
    QVERIFY(ResultsFile::canAppend(ResultsFormat::Csv));
    QVERIFY(ResultsFile::canAppend(ResultsFormat::Html));
    QVERIFY(!ResultsFile::canAppend(ResultsFormat::Text));
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return childSave(app.arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    TestResultsWriters test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resultswriters.moc"
