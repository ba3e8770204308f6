// The workbook readers' details, through the conversion the programs use: _xHHHH_ escapes, shared
// string indexes, counts that could overflow, formulas without a value, shared-strings bombs and
// spreadsheets saved with a password. Every fixture is written at test time (Python's zipfile with
// parts written by hand, openpyxl, and the program's own .xlsx writer).
#include "catalogsource.h"
#include "conversioncache.h"
#include "spreadsheetwriters.h"
#include "tablesource.h"
#include "tablewriter.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

namespace {

// The SpreadsheetML main namespace, declared as the default namespace of every hand-written
// worksheet and shared-strings part below.
const QByteArray MainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The rows go into sheetData exactly as given, with no escaping. Callers write well-formed XML
// themselves and may use character references such as &#52;, which the XML parser resolves before
// any _xHHHH_ decoding.
QByteArray worksheet(const QByteArray& rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet xmlns=\"" + MainNamespace +
           "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

// Wraps the given <si> items in an sst root and writes no count or uniqueCount attribute. The
// number of strings is therefore just the number of items passed.
QByteArray sharedStrings(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"" + MainNamespace + "\">" + items +
           "</sst>";
}

// Index 0 is "Steel kettle" and index 1 is "Glass teapot".
const QByteArray TwoStrings = sharedStrings("<si><t>Steel kettle</t></si><si><t>Glass teapot</t></si>");

// A sheet of many rows, read in pieces side by side, with the cell given in the middle of them.
QByteArray largeSheet(const QByteArray& middleCell)
{
    // Row r holds a shared-string index r % 2 in A and the number "r.25" in B. For example, row 7
    // reads "Glass teapot" and "7.25".
    QByteArray rows;
    for (int i = 1; i <= 60000; ++i) {
        const QByteArray r = QByteArray::number(i);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + QByteArray::number(i % 2) +
                "</v></c><c r=\"B" + r + "\"><v>" + r + ".25</v></c>" +
                (i == 30000 ? middleCell : QByteArray()) + "</row>";
    }
    return worksheet(rows);
}

// The converted text as the scan reads its records.
QByteArray textOf(const CatalogSource& source)
{
    // A marker text is returned instead of an empty array, so a missing scan file fails the
    // comparison visibly.
    QFile file(source.scanPath().qtPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot open>");
}

QStringList linesOf(const CatalogSource& source)
{
    QString text = QString::fromUtf8(textOf(source));
    // Dropping the final newline keeps split from adding an empty last element: "a\nb\n" gives
    // ["a", "b"]. An empty file still gives [""].
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

// One column of records, as the results grid hands them to a writer.
class RecordTable final : public TableSource
{
public:
    explicit RecordTable(QList<QByteArray> records) : m_records(std::move(records)) {}
    qint64 rowCount() const override { return m_records.size(); }
    int columnCount() const override { return 1; }
    // The column and the scratch buffer are ignored. The view points into m_records, so it stays
    // valid only while this table lives.
    QByteArrayView cell(qint64 row, int, QByteArray&) const override { return m_records[row]; }

private:
    QList<QByteArray> m_records;
};

} // namespace

// Each slot writes its fixtures through an external Python writer into m_dir, resolves them
// through CatalogSource, and checks either the converted text or the refusal reason.
class TestSheetReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void readsWorkbookCells_data();
    void readsWorkbookCells();
    void readsOwnSavedWorkbook();
    void readsFormulasWithoutValues();
    void refusesDamagedAndHostile_data();
    void refusesDamagedAndHostile();
    void readsOdsRepeats_data();
    void readsOdsRepeats();

private:
    // The fixture writer run for a file of that kind and name: its parts given as the files they are
    // written to, then the other arguments.
    QString write(const QString& kind, const QString& name, const QList<QByteArray>& parts = {},
                  const QStringList& others = {});

    // Holds every fixture and every partN.xml scratch file for the whole run. Later calls
    // overwrite files with the same name.
    QTemporaryDir m_dir;
};

void TestSheetReaders::initTestCase()
{
    // Turned on before any standard location is looked up, so folders resolve to Qt's test-mode
    // paths rather than the user's.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestSheetReaders::init()
{
    // Runs before each test function and each of its data rows. Every resolve therefore converts
    // anew, and the refusal test's check for leftover *.txt files sees only what that row made.
    QDir(ConversionCache::folder()).removeRecursively();
    // The floor is set to 2^30, or 1,073,741,824, before each row.
    ConversionCache::setExpansionFloor(qint64(1) << 30);
}

QString TestSheetReaders::write(const QString& kind, const QString& name, const QList<QByteArray>& parts,
                                const QStringList& others)
{
    const QString path = m_dir.filePath(name);
    // Removing the previous file keeps a failed writer run from leaving an older fixture behind
    // that would then be read as the new one.
    QFile::remove(path);
    QStringList arguments = {QStringLiteral(TOLVANE_SHEET_FIXTURES), kind, path};
    for (qsizetype i = 0; i < parts.size(); ++i)
        arguments << WriteTestFile(m_dir, QStringLiteral("part%1.xml").arg(i), parts[i]);
    arguments << others;
    QProcess process;
    process.start(QStringLiteral(TOLVANE_PYTHON3), arguments);
    // The writer gets 120000 ms, two minutes. A timeout, crash or nonzero exit logs the arguments
    // and stderr and returns an empty path, which every caller checks with QVERIFY.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning().noquote() << arguments << process.readAllStandardError();
        return QString();
    }
    return path;
}

void TestSheetReaders::readsWorkbookCells_data()
{
    QTest::addColumn<QByteArray>("sheet");
    // A null QByteArray marks a workbook with no shared strings. sharedStrings() never returns
    // null, so a present but empty table would still count as present.
    QTest::addColumn<QByteArray>("strings"); // null: the workbook has no shared strings
    QTest::addColumn<QStringList>("lines");

    // Each text once as a shared string and once as an inline string, in the same row.
    const QList<std::pair<QByteArray, QString>> escapes = {
        {"a_x0009_b_x000D__x000A_c", QStringLiteral("a b  c")}, // record and cell ends become spaces
        {"bell_x0007_", QStringLiteral("bell\u0007")},
        {"_x0041_BC _x00e9_ _x00E9_", QStringLiteral("ABC é é")},
        {"_x005F_x0041_ and _x005F_", QStringLiteral("_x0041_ and _")}, // an escaped underscore
        {"pair _xD83D__xDE00_", QStringLiteral("pair \U0001F600")},
        {"lone _xD83D_ _xDE00_.", QStringLiteral("lone \uFFFD \uFFFD.")},
        {"not _x12_ _x00G1_ _X0041_ x0041_ _x0041",
         QStringLiteral("not _x12_ _x00G1_ _X0041_ x0041_ _x0041")},
        {"ref _x00&#52;1_ end", QStringLiteral("ref A end")}, // decoded after the XML's own references
        {"\xe2\x98\x95_x2615_", QStringLiteral("☕☕")},
    };
    QByteArray items;
    QByteArray cells;
    QStringList lines;
    // Row i references shared string i and repeats the same text inline. For example, row 4 holds
    // "pair _xD83D__xDE00_" twice and expects "pair 😀\tpair 😀".
    for (qsizetype i = 0; i < escapes.size(); ++i) {
        items += "<si><t>" + escapes[i].first + "</t></si>";
        cells += "<row><c t=\"s\"><v>" + QByteArray::number(i) + "</v></c><c t=\"inlineStr\"><is><t>" +
                 escapes[i].first + "</t></is></c></row>";
        lines << escapes[i].second + u'\t' + escapes[i].second;
    }
    QTest::newRow("escapes in shared and inline strings")
        << worksheet(cells) << sharedStrings(items) << lines;
    // Runs are concatenated: "a_x0031_" and a preserved " b" give "a1 b", and "x_x0031_" and "y"
    // give "x1y". The phonetic rPh run's "_x0032_" adds nothing to the cell.
    QTest::newRow("escapes in rich text runs")
        << worksheet(
               "<row><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><r><t>x_x0031_</t></r><r><t>y</t></r>"
               "<rPh><t>_x0032_</t></rPh></is></c></row>")
        << sharedStrings("<si><r><t>a_x0031_</t></r><r><t xml:space=\"preserve\"> b</t></r></si>")
        << QStringList{QStringLiteral("a1 b\tx1y")};
    // " 1 " reads as index 1, "Glass teapot", and "000" reads as 0, "Steel kettle". An empty <v>
    // and a missing <v> each give an empty field, and the untyped 4 stays a number. Five cells
    // make four tabs.
    QTest::newRow("shared string indexes written with spaces or leading zeros")
        << worksheet("<row><c t=\"s\"><v> 1 </v></c><c t=\"s\"><v>000</v></c><c t=\"s\"><v></v></c>"
                     "<c t=\"s\"/><c><v>4</v></c></row>")
        << TwoStrings << QStringList{QStringLiteral("Glass teapot\tSteel kettle\t\t\t4")};
    // Each of the first four formulas has no value or an empty <v/> and yields an empty field.
    // Only the last shows its cached 4.
    QTest::newRow("formulas without a cached value")
        << worksheet("<row><c><f>1+1</f></c><c t=\"str\"><f>A1</f></c><c t=\"b\"><f>TRUE()</f><v/></c>"
                     "<c t=\"e\"><f>1/0</f></c><c><f>2+2</f><v>4</v></c></row>")
        << QByteArray() << QStringList{QStringLiteral("\t\t\t\t4")};
    // A large sheet is read in pieces side by side: the escapes are decoded in each.
    QStringList many;
    // Mirrors largeSheet: odd rows reference index 1, even rows index 0. In row 30000,
    // "_x005F_x0041_" decodes its escaped underscore and leaves "_x0041_" literal, while the plain
    // "_x0041_" becomes "A".
    for (int i = 1; i <= 60000; ++i)
        many << (i % 2 ? QStringLiteral("Glass teapot\t%1.25") : QStringLiteral("Steel kettle\t%1.25"))
                        .arg(i) +
                    (i == 30000 ? QStringLiteral("\t_x0041_ A") : QString());
    QTest::newRow("escapes in a large sheet")
        << largeSheet("<c t=\"inlineStr\"><is><t>_x005F_x0041_ _x0041_</t></is></c>") << TwoStrings << many;
}

void TestSheetReaders::readsWorkbookCells()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, strings);
    QFETCH(QStringList, lines);
    QList<QByteArray> parts = {sheet};
    // Only a non-null strings value adds the second part. Without it, the workbook writer receives
    // the sheet alone.
    if (!strings.isNull())
        parts << strings;
    const QString book = write(QStringLiteral("workbook"), QStringLiteral("hand.xlsx"), parts);
    QVERIFY(!book.isEmpty());
    const CatalogSource source = CatalogSource::resolve(book);
    QVERIFY2(source.status() == CatalogSource::Status::Ready, qPrintable(source.reason()));
    // Comparing lists makes a failure name the first record that differs.
    QCOMPARE(linesOf(source), lines);
}

void TestSheetReaders::readsOwnSavedWorkbook()
{
    // What the program's own .xlsx writer escapes (control characters, and the "_" of a record's own
    // "_xHHHH_") reads back as the record was; only the characters that end a record or a cell
    // become spaces.
    const QList<QByteArray> records = {
        QByteArrayLiteral("plain_under_score"),       QByteArrayLiteral("code _x0041_ literal"),
        QByteArrayLiteral("_x005F_ twice"),           QByteArray("bell\x07 nul\0 esc\x1b del\x7f", 22),
        QByteArrayLiteral("tab\tcr\rlf\nctrl-z\x1a"), QByteArrayLiteral("caf\xc3\xa9 _xe9_ _x00e9"),
    };
    QString error;
    const std::unique_ptr<TableWriter> writer =
        SpreadsheetWriters::create(SpreadsheetWriters::Kind::Xlsx, &error);
    QVERIFY2(writer, qPrintable(error));
    QFile file(m_dir.filePath(QStringLiteral("saved.xlsx")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The records are written as a single column, one record per row.
    QVERIFY2(writer->write(RecordTable(records), file), qPrintable(writer->error()));
    // The file is closed so its contents are flushed before the reader opens it by name.
    file.close();
    const CatalogSource source = CatalogSource::resolve(file.fileName());
    QVERIFY2(source.status() == CatalogSource::Status::Ready, qPrintable(source.reason()));
    QList<QByteArray> expected;
    // The loop takes each record by value, so the replaces leave records untouched. For example,
    // "tab\tcr\rlf\nctrl-z\x1a" is expected as "tab cr lf ctrl-z ".
    for (QByteArray record : records)
        expected << record.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ').replace('\x1a', ' ');
    // The bytes are compared raw, so NUL, ESC, DEL and the literal _x0041_ must all come back
    // unchanged.
    QCOMPARE(textOf(source), expected.join('\n') + '\n');
}

void TestSheetReaders::readsFormulasWithoutValues()
{
    // openpyxl saves formulas as written, without the value no program has computed yet: such a
    // cell shows nothing (nothing in a file is ever computed), the cells beside it as they are.
    const QString book = write(QStringLiteral("formulas"), QStringLiteral("formulas.xlsx"));
    QVERIFY(!book.isEmpty());
    const CatalogSource source = CatalogSource::resolve(book);
    QVERIFY2(source.status() == CatalogSource::Status::Ready, qPrintable(source.reason()));
    // The second record starts with an empty field where that row's formula cell is.
    QCOMPARE(linesOf(source), (QStringList{QStringLiteral("Kettle\t24.5"), QStringLiteral("\tTeapot\t3")}));
}

void TestSheetReaders::refusesDamagedAndHostile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("reason"); // a regular expression the reason must match

    // Row 1 holds a valid index in A1 and row 3 a number in A3. Only B3 varies, so every damaged
    // reason names B3, and row 2 does not exist.
    const auto cell = [](const QByteArray& value) {
        return worksheet(
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"3\"><c r=\"A3\"><v>1</v></c>"
            "<c r=\"B3\" t=\"s\"><v>" +
            value + "</v></c></row>");
    };
    const QString damaged = QStringLiteral("^The workbook is damaged: in the sheet Hand, cell B3 refers to ");
    const QString workbook = QStringLiteral("workbook");
    // TwoStrings holds indexes 0 and 1, so 2 is one past the last.
    QTest::newRow("shared string index past the last")
        << workbook << QList<QByteArray>{cell("2"), TwoStrings} << QStringList()
        << damaged + QStringLiteral("shared string 2, but the workbook has only 2\\.$");
    // 4294967296 is 2^32, which cut to 32 bits would be 0, a valid index. It must still be refused
    // and quoted in full.
    QTest::newRow("shared string index far past the last")
        << workbook << QList<QByteArray>{cell("4294967296"), TwoStrings} << QStringList()
        << damaged + QStringLiteral("shared string 4294967296, but the workbook has only 2\\.$");
    // The value is beyond the 64-bit range, whose largest value is about 9.22 × 10^18. The reason
    // quotes the text as written.
    QTest::newRow("shared string index past any number")
        << workbook << QList<QByteArray>{cell("99999999999999999999999"), TwoStrings} << QStringList()
        << damaged + QStringLiteral("shared string 99999999999999999999999, but the workbook has only 2\\.$");
    QTest::newRow("negative shared string index")
        << workbook << QList<QByteArray>{cell("-1"), TwoStrings} << QStringList()
        << damaged + QStringLiteral("shared string -1, but the workbook has only 2\\.$");
    // With no shared strings, even index 0 is refused. A1 is the first such cell in order, so it
    // is the one named.
    QTest::newRow("shared string index without shared strings")
        << workbook << QList<QByteArray>{cell("0")} << QStringList()
        << QStringLiteral(
               "^The workbook is damaged: in the sheet Hand, cell A1 refers to shared string 0, but "
               "the workbook has none\\.$");
    const QString notANumber =
        damaged + QStringLiteral("a shared string by something that is not a number\\.$");
    QTest::newRow("shared string index not a number")
        << workbook << QList<QByteArray>{cell("one"), TwoStrings} << QStringList() << notANumber;
    QTest::newRow("shared string index with a fraction")
        << workbook << QList<QByteArray>{cell("1.0"), TwoStrings} << QStringList() << notANumber;
    // Nine two-byte characters make 18 bytes, none of them digits.
    QTest::newRow("shared string index of 18 bytes past ASCII")
        << workbook << QList<QByteArray>{cell(QByteArray("\xc3\xa9").repeated(9)), TwoStrings}
        << QStringList() << notANumber;
    // Two digits enclose 16 non-ASCII bytes, for 18 bytes in all. Digits at both ends still do not
    // make it a number.
    QTest::newRow("shared string index of 18 bytes past ASCII and digits")
        << workbook << QList<QByteArray>{cell("1" + QByteArray("\xc3\xa9").repeated(8) + "1"), TwoStrings}
        << QStringList() << notANumber;
    QTest::newRow("bad shared string index in a large sheet")
        << workbook << QList<QByteArray>{largeSheet("<c t=\"s\"><v>7</v></c>"), TwoStrings} << QStringList()
        << QStringLiteral(
               "^The workbook is damaged: in the sheet Hand, cell C30000 refers to shared string 7, "
               "but the workbook has only 2\\.$");
    // The ".+" accepts any wording between the limit and the ending.
    QTest::newRow("shared strings past the memory budget")
        << QStringLiteral("strings-bomb") << QList<QByteArray>() << QStringList{QStringLiteral("300")}
        << QStringLiteral("^The workbook's shared strings would take more than 256 MiB of memory, .+, so its "
                          "reading was stopped\\.$");
    QTest::newRow("many empty shared strings past the memory budget")
        << QStringLiteral("strings-bomb") << QList<QByteArray>()
        << QStringList{QStringLiteral("330"), QStringLiteral("empty")}
        << QStringLiteral("^The workbook's shared strings would take more than 256 MiB of memory, .+\\.$");
    // A single 100000-byte text repeated over 16384 columns would expand to 1,638,400,000 bytes.
    QTest::newRow("long text repeated across a row")
        << QStringLiteral("ods")
        << QList<QByteArray>{"<table:table table:name=\"T\"><table:table-row><table:table-cell "
                             "table:number-columns-repeated=\"16384\"><text:p>" +
                             QByteArray(100000, 'k') +
                             "</text:p></table:table-cell></table:table-row></table:table>"}
        << QStringList()
        << QStringLiteral(
               "^A row of the spreadsheet repeats its cells past the limit for a file of its size, so "
               "its reading was stopped\\.$");
    QTest::newRow("spreadsheet saved with a password")
        << QStringLiteral("ods-encrypted") << QList<QByteArray>() << QStringList()
        << QStringLiteral("^The spreadsheet is protected by a password\\.$");
}

void TestSheetReaders::refusesDamagedAndHostile()
{
    QFETCH(QString, kind);
    QFETCH(QList<QByteArray>, parts);
    QFETCH(QStringList, others);
    QFETCH(QString, reason);
    // The same file name serves every kind in this table.
    const QString path = write(kind, QStringLiteral("refused.bin"), parts, others);
    QVERIFY(!path.isEmpty());
    const CatalogSource source = CatalogSource::resolve(path);
    QCOMPARE(source.status(), CatalogSource::Status::Refused);
    QVERIFY2(QRegularExpression(reason).match(source.reason()).hasMatch(), qPrintable(source.reason()));
    // A refused conversion must leave no converted text in the cache folder, which init emptied
    // before this row.
    QCOMPARE(QDir(ConversionCache::folder()).entryList({QStringLiteral("*.txt")}, QDir::Files),
             QStringList());
}

void TestSheetReaders::readsOdsRepeats_data()
{
    QTest::addColumn<QByteArray>("tables");
    QTest::addColumn<QByteArray>("text"); // the converted text

    const auto table = [](const QByteArray& rows) {
        return "<table:table table:name=\"T\">" + rows + "</table:table>";
    };
    const auto row = [](const QByteArray& cells, const QByteArray& repeated = QByteArray()) {
        // The repeat attribute is written only when a count is given.
        return "<table:table-row" +
               (repeated.isEmpty() ? QByteArray() : " table:number-rows-repeated=\"" + repeated + '"') + '>' +
               cells + "</table:table-row>";
    };
    const auto cell = [](const QByteArray& text, const QByteArray& repeated = QByteArray()) {
        // Empty text gives a self-closing cell. For example, cell("y", "3") gives a cell with
        // number-columns-repeated="3" whose text:p holds y.
        return "<table:table-cell" +
               (repeated.isEmpty() ? QByteArray() : " table:number-columns-repeated=\"" + repeated + '"') +
               (text.isEmpty() ? QByteArray("/>") : "><text:p>" + text + "</text:p></table:table-cell>");
    };
    // 9223372036854775807 is 2^63 − 1, the largest signed 64-bit value.
    const QByteArray most = "9223372036854775807";
    // The second row becomes an empty record: its empty cells repeated that many times push "b"
    // out, and the third row follows normally.
    QTest::newRow("empty cells repeated to the largest count, then text")
        << table(row(cell("a")) + row(cell("", most) + cell("b")) + row(cell("next")))
        << QByteArray("a\n\nnext\n");
    QTest::newRow("empty cells repeated past any number, then text")
        << table(row(cell("", "99999999999999999999999") + cell("b")) + row(cell("next")))
        << QByteArray("\nnext\n");
    // 16383 empty columns leave room for only one "y", so the z is dropped. In the next row, the
    // two w cells fall in columns 16381 and 16382 and are kept.
    QTest::newRow("repeated cells past the last column")
        << table(row(cell("", "16383") + cell("y", "3") + cell("z")) +
                 row(cell("", "16380") + cell("w", "2")))
        << QByteArray(16383, '\t') + "y\n" + QByteArray(16380, '\t') + "w\tw\n";
    // Only "a" is written. The b and c rows come after rows repeated past the limit.
    QTest::newRow("empty rows repeated to the largest count, then text")
        << table(row(cell("a")) + row(cell(""), most) + row(cell("b")) + row(cell(""), most) + row(cell("c")))
        << QByteArray("a\n");
    // The rows of x start at row 16777215, so only two copies fit up to row 16777216 (2^24). The
    // "y" after them is dropped.
    QTest::newRow("a row with text repeated past the last row")
        << table(row(cell(""), "16777214") + row(cell("x"), most) + row(cell("y")))
        << QByteArray(16777214, '\n') + "x\nx\n";
    // The first table's "last" fits only once, at row 16777216. The second table starts its own
    // count, so "first" is kept.
    QTest::newRow("rows counted table by table")
        << table(row(cell(""), "16777215") + row(cell("last"), "2")) + table(row(cell("first")))
        << QByteArray(16777215, '\n') + "last\nfirst\n";
    // Neither formula cell has a value, even the one typed float, so both give empty fields before
    // the 3.
    QTest::newRow("formulas without a cached value")
        << table(row(
               "<table:table-cell table:formula=\"of:=1+1\"/><table:table-cell table:formula=\"of:=[.A1]\" "
               "office:value-type=\"float\"/>" +
               cell("3")))
        << QByteArray("\t\t3\n");
}

void TestSheetReaders::readsOdsRepeats()
{
    QFETCH(QByteArray, tables);
    QFETCH(QByteArray, text);
    const QString ods = write(QStringLiteral("ods"), QStringLiteral("hand.ods"), {tables});
    QVERIFY(!ods.isEmpty());
    const CatalogSource source = CatalogSource::resolve(ods);
    QVERIFY2(source.status() == CatalogSource::Status::Ready, qPrintable(source.reason()));
    const QByteArray converted = textOf(source);
    // Sizes are compared first, so an output of millions of bytes fails with two numbers rather
    // than a dump.
    QCOMPARE(converted.size(), text.size());
    // On a mismatch, only the last 200 bytes of the converted text are printed.
    QVERIFY2(converted == text, converted.right(200).constData());
}

QTEST_GUILESS_MAIN(TestSheetReaders)
#include "tst_sheetreaders.moc"
