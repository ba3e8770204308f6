/*
 * Runs the tolvane-search program in a temporary folder against a small prices catalog and checks
 * the files it writes with --save and --append. Each test builds an argument list and runs the
 * program through search(), which hands back the exit code and the captured standard output and
 * error. The written file is then checked byte for byte with readAll, or parsed into sheets of
 * rows with ReadWithOutsideReader. initTestCase must run first, because it writes prices.txt,
 * which every test names as its catalog. Failure cases expect exit code 2, a message on standard
 * error, and the file already in place left exactly as it was.
 */
#include "outsidereader.h"
#include "processoutcome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace {

using Rows = QList<QStringList>;

using Outcome = ProcessOutcome;

// Gives back the whole content of the file, or an empty array when it cannot be opened, so a
// missing file compares equal to empty content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// tolvane-search --save / --append: the matches in a file, written as the window writes them,
// read back by outside readers; a failed write leaves the old file and exits with 2.
class TestSearchToFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void saveWithEverything();
    void saveRecordColumnOnly_data();
    void saveRecordColumnOnly();
    void append_data();
    void append();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void folderInTheFilesPlace();
    void failedRunWritesNothing_data();
    void failedRunWritesNothing();
    void appendRefusesAnotherFormat_data();
    void appendRefusesAnotherFormat();
    void wrongOptions_data();
    void wrongOptions();

private:
    // Runs the program with the test folder as its working directory, so relative names such as
    // prices.txt and all.csv resolve there; a non-empty shellPrefix runs it under /bin/sh after
    // that prefix has run.
    Outcome search(const QStringList& arguments, const QString& shellPrefix = {});
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A failed open or short write fails the current test, but QVERIFY and QCOMPARE only return
    // from this helper, so the calling test goes on to its next line.
    void write(const QString& name, const QByteArray& content);

    // Shared by every test in the run, so files written by one test are still there for the later
    // ones.
    QTemporaryDir m_dir;
};

void TestSearchToFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The first record ends in CR LF and holds a comma and double quotes; the third holds
    // characters special to HTML and one 8-bit byte. Each output format must carry all of these
    // through unchanged.
    write(QStringLiteral("prices.txt"), "Stainless Kettle, \"Deluxe\" 12.50\r\n"
                                        "teapot 9.00\n"
                                        "kettle descaler <5 l> & caf\xe9 4.99\n");
}

void TestSearchToFile::write(const QString& name, const QByteArray& content)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

Outcome TestSearchToFile::search(const QStringList& arguments, const QString& shellPrefix)
{
    QProcess process;
    process.setWorkingDirectory(m_dir.path());
    if (shellPrefix.isEmpty()) {
        // The program's path comes from the TOLVANE_SEARCH_EXECUTABLE macro; the arguments reach
        // it unchanged.
        process.start(QStringLiteral(TOLVANE_SEARCH_EXECUTABLE), arguments);
    } else {
        // The shell sets a limit, then becomes tolvane-search with it.
        process.start(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"), shellPrefix + QStringLiteral(" exec \"$0\" \"$@\""),
                                  QStringLiteral(TOLVANE_SEARCH_EXECUTABLE)} +
                          arguments);
    }
    // Tests read only the outcome's exitCode, out and err fields.
    return FinishProcess(process);
}

void TestSearchToFile::saveWithEverything()
{
    // With --match-case, 'kettle' misses "Stainless Kettle". 'descaler' hits the same record as
    // 'kettle', so the two keywords joined by --or give one match, which is why standard error
    // must say "Matches: 1".
    const Outcome outcome =
        search({QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("--match-case"),
                QStringLiteral("--or"), QStringLiteral("-k"), QStringLiteral("descaler"),
                QStringLiteral("--save"), QStringLiteral("all.csv"), QStringLiteral("--format"),
                QStringLiteral("csv"), QStringLiteral("prices.txt")});
    QCOMPARE(outcome.exitCode, 0);
    // With --save nothing goes to standard output; the match count still goes to standard error.
    QCOMPARE(outcome.out, QByteArray());
    QVERIFY(outcome.err.contains("Matches: 1"));
    const OutsideRead read = ReadWithOutsideReader(QStringLiteral("csv"), path(QStringLiteral("all.csv")));
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    const Rows rows = read.sheets.value(0).rows;
    // Three rows: the search-info row, the header row and the single match.
    QCOMPARE(rows.size(), 3);
    // The date changes from run to run, so only the row's shape is checked: the first keyword
    // carries [c], the second has empty brackets, and the OR between them is written with two
    // spaces before it.
    static const QRegularExpression info(
        QStringLiteral("^\\{Date: [^}]+\\} \\{Keywords: 'kettle' \\[c\\]  OR 'descaler' \\[\\] \\} $"));
    // The search info sits in the third column, with the first two cells left empty.
    QCOMPARE(rows[0].mid(0, 2), (QStringList{QString(), QString()}));
    QVERIFY2(info.match(rows[0].value(2)).hasMatch(), qPrintable(rows[0].value(2)));
    QCOMPARE(rows[1], (QStringList{"#", "Catalog", "Record"}));
    // The 8-bit byte of the catalog record comes back as its UTF-8 form.
    QCOMPARE(rows[2],
             (QStringList{"1", "prices.txt", QString::fromUtf8("kettle descaler <5 l> & caf\xc3\xa9 4.99")}));
}

void TestSearchToFile::saveRecordColumnOnly_data()
{
    QTest::addColumn<QString>("format");
    // One row for each format, the same six that the "unknown format" case of wrongOptions lists
    // as allowed.
    for (const char* format : {"csv", "doc", "html", "txt", "xls", "xlsx"})
        QTest::newRow(format) << QString::fromLatin1(format);
}

void TestSearchToFile::saveRecordColumnOnly()
{
    QFETCH(QString, format);
    const QString file = QStringLiteral("record-only.") + format;
    // The three --no-... options leave only the Record column. 'kettle' with no case option
    // matches the first and third records, so the expected rows are a header and two records.
    const Outcome outcome =
        search({QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("--save"), file,
                QStringLiteral("--format"), format, QStringLiteral("--no-search-info"),
                QStringLiteral("--no-number"), QStringLiteral("--no-catalog"), QStringLiteral("prices.txt")});
    QCOMPARE(outcome.exitCode, 0);
    const OutsideRead read = ReadWithOutsideReader(format, path(file));
    QVERIFY2(read.failure.isEmpty(), qPrintable(read.failure));
    // Beyond parsing, the outside reader must also report no problems with the file for any of the
    // six formats.
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(u'\n')));
    // The CR LF ending of the first record is not part of the saved text, and its comma and quotes
    // survive the format's own quoting.
    Rows expected{{"Record"},
                  {"Stainless Kettle, \"Deluxe\" 12.50"},
                  {QString::fromUtf8("kettle descaler <5 l> & caf\xc3\xa9 4.99")}};
    QCOMPARE(read.sheets.value(0).rows, expected);
}

void TestSearchToFile::append_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("old");
    // Each old file holds a header and one row in the same layout the program writes, so the
    // reader can parse both tables.
    QTest::newRow("csv") << QStringLiteral("csv") << QByteArray("#,Catalog,Record\r\n1,old.txt,old\r\n");
    QTest::newRow("html")
        << QStringLiteral("html")
        << QByteArray("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Old</title>\n"
                      "</head>\n<body>\n<table>\n<tr><th>#</th><th>Catalog</th><th>Record</th></tr>\n"
                      "<tr><td>1</td><td>old.txt</td><td>old</td></tr>\n</table>\n</body>\n</html>\n");
}

void TestSearchToFile::append()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, old);
    const QString file = QStringLiteral("append.") + format;
    write(file, old);
    const Outcome outcome =
        search({QStringLiteral("-k"), QStringLiteral("teapot"), QStringLiteral("--append"), file,
                QStringLiteral("--format"), format, QStringLiteral("prices.txt")});
    QCOMPARE(outcome.exitCode, 0);
    // For csv, the old bytes remain as a prefix. For html, only the part before "</body>" must
    // remain, because the appended rows go inside the body and the closing tags are written again
    // after them.
    QVERIFY(readAll(path(file))
                .startsWith(format == QLatin1String("csv") ? old : old.left(old.indexOf("</body>"))));
    const OutsideRead read = ReadWithOutsideReader(format, path(file));
    QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join(u'\n')));
    // An appended run adds its own header row and numbers its matches from 1 again; it does not
    // continue the old numbering.
    QCOMPARE(read.sheets.value(0).rows, (Rows{{"#", "Catalog", "Record"},
                                              {"1", "old.txt", "old"},
                                              {"#", "Catalog", "Record"},
                                              {"1", "prices.txt", "teapot 9.00"}}));
}

void TestSearchToFile::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("format");
    QTest::newRow("save xls") << QStringLiteral("--save") << QStringLiteral("xls");
    QTest::newRow("save txt") << QStringLiteral("--save") << QStringLiteral("txt");
    QTest::newRow("append csv") << QStringLiteral("--append") << QStringLiteral("csv");
    QTest::newRow("save csv") << QStringLiteral("--save") << QStringLiteral("csv");
    QTest::newRow("save html") << QStringLiteral("--save") << QStringLiteral("html");
    QTest::newRow("save doc") << QStringLiteral("--save") << QStringLiteral("doc");
}

void TestSearchToFile::fullDiskKeepsOldFile()
{
    QFETCH(QString, option);
    QFETCH(QString, format);
    // A catalog whose matches need more than the 64 KiB the limit allows.
    QByteArray big;
    for (int i = 0; i < 3000; ++i)
        big += "kettle number " + QByteArray::number(i) + QByteArray(60, '.') + '\n';
    write(QStringLiteral("big.txt"), big);
    const QString file = QStringLiteral("full.") + format;
    // The old content is the same for --save and --append, so an append that fails must not leave
    // a partial tail behind either.
    const QByteArray old = "the old file, which must survive\n";
    write(file, old);
    // SIGXFSZ ignored (and so ignored in tolvane-search too): a write past the limit fails with
    // EFBIG as on a full disk.
    const Outcome outcome = search({QStringLiteral("-k"), QStringLiteral("kettle"), option, file,
                                    QStringLiteral("--format"), format, QStringLiteral("big.txt")},
                                   QStringLiteral("trap '' XFSZ; ulimit -f 64;"));
    // A failed write exits with 2, names the file and gives the system's text for EFBIG.
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.err.contains("tolvane-search: Cannot write 'full."), outcome.err.constData());
    QVERIFY2(outcome.err.contains(std::strerror(EFBIG)), outcome.err.constData());
    // The old file must be byte for byte unchanged for every format, including the append row.
    QCOMPARE(readAll(path(file)), old);
}

void TestSearchToFile::folderInTheFilesPlace()
{
    // A folder with something inside it stands where --save would write taken.xlsx.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("taken.xlsx/inside")));
    const Outcome outcome = search({QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("--save"),
                                    QStringLiteral("taken.xlsx"), QStringLiteral("--format"),
                                    QStringLiteral("xlsx"), QStringLiteral("prices.txt")});
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.err.contains("tolvane-search: Cannot write 'taken.xlsx'"), outcome.err.constData());
    // The refusal must leave the folder and its content in place.
    QVERIFY(QFileInfo(path(QStringLiteral("taken.xlsx/inside"))).isDir());
}

void TestSearchToFile::failedRunWritesNothing_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("format");
    QTest::newRow("save csv") << QStringLiteral("--save") << QStringLiteral("csv");
    QTest::newRow("save xlsx") << QStringLiteral("--save") << QStringLiteral("xlsx");
    QTest::newRow("append csv") << QStringLiteral("--append") << QStringLiteral("csv");
}

void TestSearchToFile::failedRunWritesNothing()
{
    QFETCH(QString, option);
    QFETCH(QString, format);
    // The second price does not fit once multiplied: the run fails half way through the changes.
    write(QStringLiteral("yachts.txt"), "Dinghy 1,000.00\nYacht 900,000,000,000,000.00\nCanoe 10.00\n");
    const QString file = QStringLiteral("out.") + format;
    // The old content is plain text with a comma, so the append csv row starts from something that
    // could pass as csv.
    const QByteArray old = "the old file,which must survive\r\n";
    write(file, old);
    const Outcome outcome =
        search({QStringLiteral("-k"), QStringLiteral("*"), QStringLiteral("--change-prices"),
                QStringLiteral("x100"), QStringLiteral("--decimal-symbol"), QStringLiteral("."),
                QStringLiteral("--thousand-separator"), QStringLiteral(","), option, file,
                QStringLiteral("--format"), format, QStringLiteral("yachts.txt")});
    QCOMPARE(outcome.exitCode, 2);
    // The message must name the target file and say that nothing was written to it.
    QVERIFY2(outcome.err.contains("nothing written to '" + file.toUtf8() + "'"), outcome.err.constData());
    QCOMPARE(readAll(path(file)), old);
}

void TestSearchToFile::appendRefusesAnotherFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QString>("format");
    // In each row, the old file's first bytes belong to a format other than the csv being
    // appended. The html row's content also ends after its closing tag, where csv rows cannot go.
    QTest::newRow("csv onto an xlsx workbook")
        << QStringLiteral("book.xlsx") << QByteArray("PK\x03\x04\x14\x00\x08\x08zzzz", 12)
        << QStringLiteral("csv");
    QTest::newRow("csv onto an xls workbook")
        << QStringLiteral("book.xls") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10)
        << QStringLiteral("csv");
    QTest::newRow("csv after a page's </html>")
        << QStringLiteral("page.html") << QByteArray("<!DOCTYPE html>\n<html><body></body></html>\n")
        << QStringLiteral("csv");
}

void TestSearchToFile::appendRefusesAnotherFormat()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, old);
    QFETCH(QString, format);
    write(file, old);
    const Outcome outcome =
        search({QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("--append"), file,
                QStringLiteral("--format"), format, QStringLiteral("prices.txt")});
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.err.contains("tolvane-search: Cannot append to '" + file.toUtf8() + "'"),
             outcome.err.constData());
    // The refusal comes before any byte is written, so the old content is unchanged.
    QCOMPARE(readAll(path(file)), old);
}

void TestSearchToFile::wrongOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("message");
    // Each row pairs wrong options with a fragment that standard error must contain; every row
    // expects exit code 2.
    QTest::newRow("no format") << QStringList{"--save", "x.csv"}
                               << QByteArray("--save and --append need --format");
    QTest::newRow("unknown format") << QStringList{"--save", "x.pdf", "--format", "pdf"}
                                    << QByteArray("--format must be one of csv, doc, html, txt, xls, xlsx");
    QTest::newRow("append to xls") << QStringList{"--append", "x.xls", "--format", "xls"}
                                   << QByteArray("--append writes csv or html only");
    QTest::newRow("both") << QStringList{"--save", "x.csv", "--append", "y.csv", "--format", "csv"}
                          << QByteArray("--save and --append cannot be used together");
    // --no-number on its own is a column option with no file to apply it to.
    QTest::newRow("column option without a file")
        << QStringList{"--no-number"} << QByteArray("need --save or --append");
    // Column options such as --no-catalog are accepted only with --save.
    QTest::newRow("column option with append")
        << QStringList{"--append", "x.csv", "--format", "csv", "--no-catalog"}
        << QByteArray("apply to --save only");
    // --save as the last argument has no file name after it.
    QTest::newRow("save without its file") << QStringList{"--save"} << QByteArray("--save needs a value");
}

void TestSearchToFile::wrongOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, message);
    // Every run gets the keyword 'kettle', so only the options under test can cause the failure.
    QStringList arguments{QStringLiteral("-k"), QStringLiteral("kettle")};
    // A trailing option that takes a value must be last to be missing its value.
    if (options.last() == QLatin1String("--save"))
        arguments =
            QStringList{QStringLiteral("-k"), QStringLiteral("kettle"), QStringLiteral("prices.txt")} +
            options;
    else
        arguments += options + QStringList{QStringLiteral("prices.txt")};
    // For the "save without its file" row the catalog goes before the options; every other row has
    // it after them.
    const Outcome outcome = search(arguments);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.err.contains(message), outcome.err.constData());
    // No row may create x.csv; no test in this file writes that name, so its absence comes from
    // these runs alone.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("x.csv"))));
}

QTEST_GUILESS_MAIN(TestSearchToFile)
#include "tst_searchtofile.moc"
