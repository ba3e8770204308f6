/*
 * Checks the editor side of the synonyms CSV file: ParseSynonymRows turns file bytes into rows of
 * cells, FormatSynonymRow turns one row into one padded line, WriteSynonymRows writes a whole file
 * and ReadSynonymRows reads one back. A written file is read three ways, by a Python csv reader,
 * by ReadSynonymRows and by LoadSynonymsFile building the lookup table. The last test makes writes
 * fail, with a folder where the file goes or with a file size limit, and checks the old file is
 * kept and nothing is left beside it.
 */
#include "pythoncsv.h"
#include "synonymrows.h"
#include "synonymsfile.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using Rows = QList<QStringList>;

class SynonymRowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void formatRow_data();
    void formatRow();
    void writtenFileReadByPython();
    void writtenFileReadBack();
    void unreadableFile();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
};

void SynonymRowsTest::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Rows>("rows");
    QTest::newRow("short line") << QByteArray("car,auto\r\n") << Rows{{"car", "auto"}};
    // Five commas would give six fields; the empty field after the final comma is dropped, leaving
    // car, auto and three empty cells.
    QTest::newRow("editor line, trailing comma opens nothing")
        << QByteArray("car,auto,,,,\r\n") << Rows{{"car", "auto", "", "", ""}};
    QTest::newRow("eight fields") << QByteArray("a,b,c,d,e,f,g,h")
                                  << Rows{{"a", "b", "c", "d", "e", "f", "g", "h"}};
    // CRLF, LF and a lone CR each end a line, and an empty line stays as an empty row so row
    // positions match the file.
    QTest::newRow("empty lines kept") << QByteArray("car,auto\r\n\r\nbus,coach\n\ntram,x\r")
                                      << Rows{{"car", "auto"}, {}, {"bus", "coach"}, {}, {"tram", "x"}};
    QTest::newRow("no final line end") << QByteArray("car,auto\r\nbus") << Rows{{"car", "auto"}, {"bus"}};
    // Empty input gives no rows, while a single line end gives one empty row.
    QTest::newRow("nothing") << QByteArray() << Rows{};
    QTest::newRow("one line end") << QByteArray("\r\n") << Rows{{}};
    QTest::newRow("quoted comma") << QByteArray("paint,\"red, blue\"") << Rows{{"paint", "red, blue"}};
    QTest::newRow("doubled quote") << QByteArray("size,\"12\"\" pipe\"") << Rows{{"size", "12\" pipe"}};
    // Blanks around a cell are trimmed as the table loader trims them, while the blank inside
    // "motor car" stays.
    QTest::newRow("blanks as the table reads them")
        << QByteArray("  motor car , auto ") << Rows{{"motor car", "auto"}};
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9,coffee") << Rows{{QStringLiteral(u"café"), "coffee"}};
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9,\x80 5,\"\x93q\x94\"")
                                  << Rows{{QStringLiteral(u"café"), QStringLiteral(u"€ 5"),
                                           QStringLiteral(u"“q”")}};
}

void SynonymRowsTest::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(Rows, rows);
    QCOMPARE(ParseSynonymRows(content), rows);
}

void SynonymRowsTest::formatRow_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QByteArray>("line");
    // Each expected line is padded with empty cells to the column count and ends with CRLF: 2
    // cells in 6 columns give 5 commas, and an empty row gives 5 commas alone.
    QTest::newRow("filled to six") << QStringList{"car", "auto"} << 6 << QByteArray("car,auto,,,,\r\n");
    QTest::newRow("empty row") << QStringList{} << 6 << QByteArray(",,,,,\r\n");
    QTest::newRow("eight columns") << QStringList{"car"} << 8 << QByteArray("car,,,,,,,\r\n");
    QTest::newRow("comma quoted") << QStringList{"paint", "red, blue"} << 6
                                  << QByteArray("paint,\"red, blue\",,,,\r\n");
    // A cell holding a quote is wrapped in quotes with each inner quote doubled, so a cell of x in
    // quotes becomes three quotes, x, three quotes.
    QTest::newRow("quote doubled") << QStringList{"size", "12\" pipe", "\"x\""} << 3
                                   << QByteArray("size,\"12\"\" pipe\",\"\"\"x\"\"\"\r\n");
    QTest::newRow("inner blank kept") << QStringList{"motor car"} << 2 << QByteArray("motor car,\r\n");
    // Line breaks in a cell, CRLF included, become one blank each, so a written row stays on one
    // line.
    QTest::newRow("line break becomes a blank")
        << QStringList{"a\r\nb", "c\nd"} << 2 << QByteArray("a b,c d\r\n");
    QTest::newRow("written as UTF-8") << QStringList{QStringLiteral(u"café"), QStringLiteral(u"€")} << 2
                                      << QByteArray("caf\xc3\xa9,\xe2\x82\xac\r\n");
}

void SynonymRowsTest::formatRow()
{
    QFETCH(QStringList, cells);
    QFETCH(int, columns);
    QFETCH(QByteArray, line);
    QCOMPARE(FormatSynonymRow(cells, columns), line);
}

namespace {

// Rows that stress the writer: an empty row, commas and quotes in cells, a lone quote and a lone
// comma, non-ASCII text, bar and pattern characters, and a row of exactly 8 cells that fills the
// column count used below.
const Rows awkwardRows{
    {"car", "auto", "motor car"},
    {},
    {"paint", "red, blue", "say \"hi\"", "\"", ","},
    {QStringLiteral(u"café"), QStringLiteral(u"€"), "a|b", "x.*y"},
    {"k", "1", "2", "3", "4", "5", "6", "7"},
};

// The rows padded with empty cells to columns, as written.
Rows padded(Rows rows, int columns)
{
    // Takes the rows by value, so the caller's rows are untouched; a row already at or over
    // columns is left as it is.
    for (QStringList& row : rows) {
        while (row.size() < columns)
            row.append(QString());
    }
    return rows;
}

} // namespace

void SynonymRowsTest::writtenFileReadByPython()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("synonyms.csv"));
    QVERIFY(WriteSynonymRows(path, awkwardRows, 8));
    bool ok = false;
    // The Python reader sees every row padded to 8 cells, trailing empties included, as the writer
    // pads each line.
    QCOMPARE(ReadCsvWithPython(path, &ok), padded(awkwardRows, 8));
    QVERIFY(ok);
}

void SynonymRowsTest::writtenFileReadBack()
{
    // The editor reads back what it wrote (a trailing empty field opens no column) and the table
    // loader finds the keys.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("synonyms.csv"));
    QVERIFY(WriteSynonymRows(path, awkwardRows, 8));
    const std::optional<Rows> rows = ReadSynonymRows(path);
    QVERIFY(rows);
    QCOMPARE(rows->size(), awkwardRows.size());
    for (int r = 0; r < rows->size(); ++r) {
        // The expected row is the padded row less one final empty cell, since the reader drops the
        // field after a trailing comma: the empty row's 8 empties become 7.
        QStringList expected = padded({awkwardRows[r]}, 8).first();
        if (expected.last().isEmpty())
            expected.removeLast();
        QCOMPARE(rows->at(r), expected);
    }
    SynonymTable table;
    QVERIFY(LoadSynonymsFile(path, table));
    // The table joins a key's non-empty cells with bars and does not escape a bar inside a cell,
    // so "a|b" reads as two synonyms.
    QCOMPARE(table["paint"], QByteArray("red, blue|say \"hi\"|\"|,"));
    QCOMPARE(table[QStringLiteral(u"café").toUtf8()], QStringLiteral(u"€|a|b|x.*y").toUtf8());
}

void SynonymRowsTest::unreadableFile()
{
    QTemporaryDir dir;
    QVERIFY(!ReadSynonymRows(dir.filePath(QStringLiteral("missing.csv"))));
    // A missing file and a folder both give an empty optional rather than rows.
    QVERIFY(!ReadSynonymRows(dir.path()));
}

void SynonymRowsTest::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("folderInPlace");
    QTest::newRow("a folder where the file goes") << true;
    QTest::newRow("disk space runs out while writing") << false;
}

void SynonymRowsTest::failedWriteKeepsOldFile()
{
    QFETCH(bool, folderInPlace);
    QTemporaryDir dir;
    // The first new line, "bus,coach" padded to 6 cells, is longer than the 8-byte limit set
    // below, so that write fails part way.
    const QByteArray old = "car,auto,,,,\r\n";
    const QString path = folderInPlace ? dir.filePath(QStringLiteral("synonyms.csv"))
                                       : WriteTestFile(dir, QStringLiteral("synonyms.csv"), old);
    if (folderInPlace)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("synonyms.csv")));

    // A file size limit makes the write fail part way, as a full disk would.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; ignored,
    // the write call fails with an error instead, which WriteSynonymRows must report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (!folderInPlace) {
        rlimit limit = saved;
        limit.rlim_cur = 8;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    const bool written = WriteSynonymRows(path, {{"bus", "coach"}, {"tram", "streetcar"}}, 6);
    // Limit and handler are restored before any check, because a failed check returns from the
    // function and would leave them set for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!written);
    if (!folderInPlace) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
    }
    // Nothing half written is left beside it either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"synonyms.csv"});
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(SynonymRowsTest)
#include "tst_synonymrows.moc"
