// Numbers as shown: a workbook of number format cases, written at test time by openpyxl and saved
// again by LibreOffice as .xlsx and .xls, read by the program's conversion and compared cell by
// cell with LibreOffice's own CSV export of the shown text.
#include "catalogsource.h"
#include "pythoncsv.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Value lists, by what a format shows of them.
const char* const Numbers = "0 1 -1 2.675 1.005 -5 0.5 0.75 1234.5 -1234.5 0.000123 123456 -0.004 99.99 12.5 "
                            "-2.5 99999.995 1e20 123456789012345678 3.14159265358979";
// Values for the General format, reaching from tiny to huge magnitudes so that both plain and
// exponent forms are shown; like every list here, it is split on spaces, so no value may contain
// one.
const char* const Generals = "0 1 -1 2.675 0.1 1234.5 -1234.5 0.000123 1e-5 0.00001234 123456789012.345 "
                             "123456789012345.6 0.30000000000000004 0.3333333333333333 -1e-10 "
                             "1.23456789012345e-7 1e15 1e100 5e-324 1e20";
// Values for the fraction codes, mixing whole numbers, negatives and fractional parts that need
// more than one denominator digit.
const char* const Fractions = "0 1 -1 0.5 0.75 3.14159265358979 1234.5 -1234.5 0.043432 2.675 1.005 -0.004 "
                              "12.5 45366.604166666664 99999.995 0.999999";
// Date serials for the date codes, including whole days, fractions of a day and serials near a
// day's end.
const char* const Dates = "45366.604166666664 45366.6041782407 45366 61 61.5 36526.75 73050.5 45366.999999 "
                          "2950000.5";
// Whole seconds: a clock's fraction of a second beyond what it shows is read differently by the
// two suites (see Differences).
const char* const Clocks = "0 0.5 0.75 0.25 45366.604166666664 45366.6041782407 1.25 99.99 "
                           "0.999988425925926 0.0416666666666667";
// Values for codes that show tenths, hundredths or thousandths of a second, where the fraction
// shown matters.
const char* const SecondFractions = "0 0.5 0.043432 3.14159265358979 0.000123 45366.604166666664 0.999999 "
                                    "0.00001157407407";
// Values for the bracketed elapsed-time codes, including serials above one day so that hours,
// minutes or seconds run past a clock's range.
const char* const Elapsed = "0 1.25 0.043432 2.675 0.5 99.99 0.000123 3.14159265358979 45366.604166666664";

// One format code paired with a value list; each value in the list becomes its own comparison row.
struct Case
{
    // The format code exactly as written into the workbook, read as UTF-8 so that € and £ survive.
    const char* code;
    // Space-separated values; one of the shared lists above, or a short literal list for a single
    // code.
    const char* values;
};

// The order here fixes the order of rows in cases.tsv, and through it the row index that both the
// CSV export and the converted text are compared by.
const Case Cases[] = {
    // Numbers, rounding their decimal digits half away from zero.
    {"General", Generals},
    {"0", Numbers},
    {"0.00", Numbers},
    {"#,##0", Numbers},
    {"#,##0.00", Numbers},
    {"0.0", Numbers},
    {"0.###", Numbers},
    {"0.0#", Numbers},
    {"#.##", Numbers},
    {".00", Numbers},
    {"?.??", Numbers},
    {"00000", Numbers},
    {"0,000", Numbers},
    {"000-000", Numbers},
    {"0%", Numbers},
    {"0.00%", Numbers},
    {"%0", "0.5 0.25 -0.125"},
    {"0.00\\%", Numbers},
    {"#,##0,", Numbers},
    {"#,##0.0,,", Numbers},
    {"#,##0.00,\"k\"", Numbers},
    {"0.00000000000000000000", "0.000123 45366.604166666664 2.675 1e-10"},
    // Literal text, escapes, blanks and fills where the code puts them.
    {"0.00 \"kg\"", Numbers},
    {"#,##0.00 \"€\"", Numbers},
    {"\"Price: \"0.00", Numbers},
    {"\"$\"#,##0.00", Numbers},
    {"0.0 \\k\\g", Numbers},
    {"0.0\\ \"x\"\\ \"y\"", "1 -1 2.675"},
    {"\"a\"\"b\"0", "1 -1"},
    {"0.00_)", Numbers},
    {"0.00_x", Numbers},
    {"0.00_W_i", "1 -1"},
    {"**0.00", "1 -1"},
    {"(0.0)", "1 -1 0"},
    {"[$€-407] #,##0.00", Numbers},
    {"#,##0.00 [$€-1]", Numbers},
    {"[$$-409]#,##0.00", Numbers},
    {"[$£-809]#,##0.00", Numbers},
    {"[$USD] 0.00", Numbers},
    {"General\" m\"", "0 1 -1 2.675 1234.5"},
    // Sections and conditions.
    {"#,##0.00 \"€\";-#,##0.00 \"€\"", Numbers},
    {"0.00;(0.00)", Numbers},
    {"0.0;(0.0)", Numbers},
    {"\"$\"#,##0.00_);[Red](\"$\"#,##0.00)", Numbers},
    {"0.00;-0.00;\"-\"", Numbers},
    {"#,##0.00;-#,##0.00;\"zero\"", Numbers},
    {"[Red]0.00", Numbers},
    {"[Blue]0.0;[Red]-0.0", Numbers},
    {"0.00;", "1 -1 0"},
    {"0.00;;", "1 -1 0"},
    {"0;0", "1 -1 0"},
    {"-0;0", "1 -1 0"},
    {"0;-0;;@", "1 -1 0 -0.004"},
    {"General;General;General", "1 -1 0 2.675 -2.675"},
    {"0.0;General", "1 -1 0 2.675 -2.675"},
    {"[<100]\"small\";\"big\"", Numbers},
    {"[>=1000]#,##0.0,\"K\";0", Numbers},
    {"[<0]\"neg \"0;0", Numbers},
    {"[>100]0;[<-100]\"low\"0;0.0", Numbers},
    {"@", "0 1 -1 2.675 1234.5 0.000123"},
    {"\"x\"@\"y\"", "0 1 -1 2.675"},
    // Accounting: the symbol, the blanks and the dash.
    {"_-* #,##0.00 \"€\"_-;-* #,##0.00 \"€\"_-;_-* \"-\"?? \"€\"_-;_-@_-", Numbers},
    {"_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)", Numbers},
    {"_-* #,##0.00 \"€\"_-", Numbers},
    // Scientific and engineering.
    {"0.00E+00", Numbers},
    {"0.00E+0", Numbers},
    {"0.0E-00", Numbers},
    {"0.000E+000", Numbers},
    {"##0.0E+0", Numbers},
    {"##0.00E+00", Numbers},
    {"#0.0E+00", Numbers},
    // Fractions.
    {"# ?/?", Fractions},
    {"# ?\?/?\?", Fractions},
    {"# ??\?/??\?", Fractions},
    {"?/4", Fractions},
    {"#/?", Fractions},
    {"0 0/8", Fractions},
    {"0/100", "0.75 0.5 1.25 -0.33 3"},
    // Dates and times in the code's own pattern.
    {"dd/mm/yyyy", Dates},
    {"d mmmm yyyy", Dates},
    {"mmm-yy", Dates},
    {"dddd", Dates},
    {"ddd d mmm", Dates},
    {"mmmmm", Dates},
    {"d-mmm", Dates},
    {"m/d/yy", Dates},
    {"yy", Dates},
    {"yyyy-mm-dd", Dates},
    {"dd.mm.yy", Dates},
    {"yyyy-mm-dd hh:mm:ss", Dates},
    {"yyyy-mm-dd\"T\"hh:mm", Dates},
    {"[$-F800]dddd, mmmm dd, yyyy", Dates},
    {"h:mm AM/PM", Clocks},
    {"h:mm:ss AM/PM", Clocks},
    {"[$-409]h:mm AM/PM", Clocks},
    {"h am/pm", Clocks},
    {"hh:mm a/p", Clocks},
    {"AM/PM h", Clocks},
    {"h:mm", Clocks},
    {"hh:mm:ss", Clocks},
    {"h:m:s", Clocks},
    {"h\" h \"m\" min\"", Clocks},
    {"mm:ss", Clocks},
    {"mm:ss.0", SecondFractions},
    {"hh:mm:ss.00", SecondFractions},
    {"ss.000", SecondFractions},
    {"h:mm:ss.0 AM/PM", SecondFractions},
    {"[h]:mm:ss", Elapsed},
    {"[h]:mm", Elapsed},
    {"[h]", Elapsed},
    {"[mm]:ss", Elapsed},
    {"[mm]:ss.00", Elapsed},
    {"[ss]", Elapsed},
};

// The built-in formats, by id, as en-US shows them.
const char* const BuiltinNumbers = "0 1 -1 2.675 1234.5 -1234.5 0.5 0.000123 -0.004 1.25 0.043432 99999.995";
// Serials for built-in ids that isDateBuiltin accepts; every other id from 0 to 58 gets
// BuiltinNumbers.
const char* const BuiltinDates = "45366.604166666664 45366.6041782407 36526.75 61.5 45366.999999";

// Picks the value list for a built-in id by fixed ranges: for example, 14 and 58 give true, while
// 23 and 44 give false.
bool isDateBuiltin(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// Where the suites themselves show a case differently, it is left out of the comparison; the reason
// says which of the two the program follows.
struct Difference
{
    // Format code, matched exactly against a case's code.
    const char* code;
    // Value, matched as the written text, so "1e20" excludes only that spelling and not "1E20".
    const char* value;
    // Says which suite's output the program follows; only read by people, never by the code.
    const char* reason;
};

// Each entry removes the one matching code and value pair from allCases, so neither the workbook
// nor the comparison ever holds that row.
const Difference Differences[] = {
    {"General", "1e20",
     "past 1E+15 LibreOffice's export writes a three-digit exponent (1E+020); Excel's 1E+20 is followed"},
    {"@", "1e20",
     "LibreOffice writes a text-formatted number past 1E+15 as 1.00000000000000E+20; Excel's General "
     "text is followed"},
    {"0%", "1.005",
     "LibreOffice rounds to a whole percent from the binary product (100.4999...: 100%); Excel's "
     "rounding of the number's 15 digits (101%) is followed"},
    {"dd/mm/yyyy", "1",
     "before 1 March 1900 Excel counts a 29 February 1900 (1 is 01/01/1900, followed), LibreOffice "
     "does not (31/12/1899)"},
    {"dd/mm/yyyy", "-1",
     "a date before day 0: Excel shows ####, LibreOffice 29/12/1899; the program shows the number"},
    {"h:mm", "-0.004",
     "a negative time: Excel shows ####; LibreOffice's time of the day before (23:54) is followed"},
    {"h:mm:ss", "0.000123",
     "a clock's seconds: LibreOffice cuts the fraction not shown (0:00:10, followed), Excel rounds "
     "(0:00:11)"},
    {"h:mm", "0.999999", "LibreOffice cuts 23:59:59.9 to 23:59 (followed), Excel rounds it to 0:00"},
    {"[h]:mm:ss", "-0.5", "a negative elapsed time: Excel shows ####; LibreOffice's -12:00:00 is followed"},
    {"[h]:mm:ss", "123456",
     "past 2^32 seconds LibreOffice shows #FMT; Excel's hours (2962944:00:00) are followed"},
    {"# ?/?", "1e20", "a fraction past 1E+15: LibreOffice shows #FMT; the program shows the number"},
    {"h:mm:ss A/P", "0.75",
     "LibreOffice writes A/P in lower case (p, followed), Excel as the code has it (P)"},
    {"0/100", "2.675",
     "LibreOffice takes the hundredths of the binary value (267/100); Excel's of the number's 15 "
     "digits (268/100) are followed"},
};

// Linear scan over Differences; it returns true on the first entry whose code and value both match
// exactly.
bool isDifference(const QString& code, const QString& value)
{
    for (const Difference& difference : Differences) {
        if (code == QLatin1String(difference.code) && value == QLatin1String(difference.value))
            return true;
    }
    return false;
}

struct Row
{
    QString code;
    QString value;
};

// Builds every comparison row, first in Cases order and then for built-in ids 0 to 58, leaving out
// Differences; for example, {"%0", "0.5 0.25 -0.125"} adds three rows.
QList<Row> allCases()
{
    QList<Row> rows;
    const auto add = [&rows](const QString& code, const char* values) {
        // SkipEmptyParts makes doubled spaces harmless; a value repeated within one list is kept
        // and gives two rows.
        for (const QString& value : QString::fromLatin1(values).split(u' ', Qt::SkipEmptyParts)) {
            if (!isDifference(code, value))
                rows.append({code, value});
        }
    };
    for (const Case& c : Cases)
        add(QString::fromUtf8(c.code), c.values);
    // Built-in formats are recorded with the text "builtin:N" as their code, and column 0 of the
    // converted text is later compared against that text.
    for (int id = 0; id <= 58; ++id)
        add(QStringLiteral("builtin:%1").arg(id), isDateBuiltin(id) ? BuiltinDates : BuiltinNumbers);
    return rows;
}

// The records of a converted text: one row a line, cells between TABs.
QList<QStringList> convertedRows(const QString& path)
{
    // Reads the converted text; if the file cannot be opened, the list is empty, so every cell
    // reads as empty and every row is reported.
    QFile file(path);
    QList<QStringList> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    QString text = QString::fromUtf8(file.readAll());
    // Drops one trailing newline so that "a\tb\n" gives the single row ["a","b"] and no empty last
    // row.
    if (text.endsWith(u'\n'))
        text.chop(1);
    // Splits on plain TAB and newline with no quoting, so a cell holding either character would
    // shift the cells after it.
    for (const QString& line : text.split(u'\n'))
        rows.append(line.split(u'\t'));
    return rows;
}

QString cell(const QList<QStringList>& rows, qsizetype row, qsizetype column)
{
    // Out-of-range rows or columns read as an empty string, so a short or missing row shows up as
    // a mismatch instead of an index error.
    return row < rows.size() && column < rows[row].size() ? rows[row][column] : QString();
}

} // namespace

// initTestCase builds the workbooks once; then shownAsLibreOfficeShows runs once per data row over
// the same cases and directory.
class TestNumberFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void shownAsLibreOfficeShows_data();
    void shownAsLibreOfficeShows();

private:
    // Holds cases.tsv, the generated books and their CSV exports for the whole run; QTemporaryDir
    // removes it on destruction by default.
    QTemporaryDir m_dir;
    // Rows in the order they were written, so index r means the same case in the CSV export and in
    // the converted text.
    QList<Row> m_cases;
};

void TestNumberFormats::initTestCase()
{
    // Points QStandardPaths at test locations, so the run stays clear of the user's real
    // directories.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // The comparison needs LibreOffice: without it the test fails, it is not skipped.
    QVERIFY2(QFileInfo(QStringLiteral(TOLVANE_SOFFICE)).isExecutable(),
             "LibreOffice (soffice) is needed: tools/setup.sh installs libreoffice-calc-nogui");
    // One line per row, code TAB value, in m_cases order; the writer is given this file's path.
    m_cases = allCases();
    QByteArray list;
    for (const Row& row : std::as_const(m_cases))
        list += row.code.toUtf8() + '\t' + row.value.toUtf8() + '\n';
    const QString casesPath = WriteTestFile(m_dir, QStringLiteral("cases.tsv"), list);
    QProcess writer;
    // Runs the Python writer with the soffice path, the case list and the output directory as
    // arguments.
    writer.start(QStringLiteral(TOLVANE_PYTHON3), {QStringLiteral(TOLVANE_NUMBER_FORMATS_WRITER),
                                                   QStringLiteral(TOLVANE_SOFFICE), casesPath, m_dir.path()});
    // Waits up to 900000 ms (15 minutes); this returns false on timeout or if the process never
    // started.
    QVERIFY(writer.waitForFinished(900000));
    // On failure, the writer's stderr becomes the failure message.
    QVERIFY2(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0,
             writer.readAllStandardError().constData());
}

void TestNumberFormats::shownAsLibreOfficeShows_data()
{
    // Each row names one book in m_dir; rows differ by writer, by format and, for one, by the 1904
    // date system.
    QTest::addColumn<QString>("book");

    QTest::newRow("openpyxl .xlsx") << QStringLiteral("openpyxl.xlsx");
    QTest::newRow("openpyxl .xlsx, 1904 date system") << QStringLiteral("openpyxl-1904.xlsx");
    QTest::newRow("LibreOffice .xlsx") << QStringLiteral("libreoffice.xlsx");
    QTest::newRow("LibreOffice .xls") << QStringLiteral("libreoffice-xls.xls");
}

void TestNumberFormats::shownAsLibreOfficeShows()
{
    QFETCH(QString, book);
    const QString path = m_dir.filePath(book);
    bool read = false;
    // The expected CSV name is derived from the book name, for example "libreoffice-xls.xls" →
    // "libreoffice-xls-Cases.csv"; completeBaseName strips only the last suffix.
    const QList<QStringList> shown = ReadCsvWithPython(
        m_dir.filePath(QFileInfo(book).completeBaseName() + QStringLiteral("-Cases.csv")), &read);
    QVERIFY(read);
    // Equal counts are required, since rows are paired by index alone.
    QCOMPARE(shown.size(), m_cases.size());

    // The book must resolve to Ready before its converted text at scanPath is read.
    const CatalogSource source = CatalogSource::resolve(path);
    QVERIFY2(source.status() == CatalogSource::Status::Ready, qPrintable(source.reason()));
    const QList<QStringList> converted = convertedRows(source.scanPath().qtPath());

    QStringList mismatches;
    // Collects every mismatch instead of stopping at the first, so one failure reports all
    // differing cells.
    for (qsizetype r = 0; r < m_cases.size(); ++r) {
        const QString expected = cell(shown, r, 2);
        const QString actual = cell(converted, r, 2);
        // Column 2 holds the shown text in both outputs; the column 0 check catches a converted
        // row that has shifted to another case.
        if (actual != expected || cell(converted, r, 0) != m_cases[r].code)
            mismatches << QStringLiteral("row %1, format %2, value %3: LibreOffice shows \"%4\", read \"%5\"")
                              .arg(r + 1)
                              .arg(m_cases[r].code, m_cases[r].value, expected, actual);
    }
    // The message gives the count and then each mismatch with its one-based row number.
    QVERIFY2(
        mismatches.isEmpty(),
        qPrintable(QStringLiteral("%1 of %2 cells differ:\n").arg(mismatches.size()).arg(m_cases.size()) +
                   mismatches.join(u'\n')));
}

// Runs the tests with a QCoreApplication, needing no GUI.
QTEST_GUILESS_MAIN(TestNumberFormats)
#include "tst_numberformats.moc"
