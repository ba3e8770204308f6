// Excel 97-2003 workbooks (.xls) as the programs read them: every workbook is written at test time,
// by xlwt, by LibreOffice (formulas with their results, a workbook saved with a password), or record
// by record by the fixture writer (strings that change width in a CONTINUE record, damage), and
// what is read is held against what LibreOffice shows in the same cells.
#include "catalogsource.h"
#include "conversioncache.h"
#include "convertedcatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

bool runWriter(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TOLVANE_PYTHON3),
                  QStringList{QStringLiteral(TOLVANE_XLS_FIXTURES)} + arguments);
    const bool done = process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (!done)
        qWarning().noquote() << arguments << process.readAllStandardError() << process.errorString();
    return done;
}

// Each non-empty record of a converted workbook as "sheet NAME, row N: text", the form in which
// the fixture writer gives what LibreOffice shows.
QStringList shownLines(const CatalogSource& source)
{
    QFile file(source.scanPath().qtPath());
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<cannot open the converted text>")};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(u'\n'))
        text.chop(1);
    const QStringList records = text.split(u'\n');
    QStringList lines;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!records[i].isEmpty())
            lines << source.converted()->sections.describe(i + 1) + QStringLiteral(": ") + records[i];
    }
    return lines;
}

QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<cannot open %1>").arg(path)};
    QString text = QString::fromUtf8(file.readAll());
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

// Where LibreOffice's CSV export is no reference for what the suites show in the cell, with why;
// each such line is held against the text given instead.
using Exceptions = std::map<QString, std::pair<QString, QString>>; // line's start -> (shown, why)

} // namespace

class TestXlsReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void showsCellsAsTheSuite_data();
    void showsCellsAsTheSuite();
    void readsLongTextContinuedOverRecords();
    void readsHandBuiltRecords();
    void refusesProtectedAndDamaged_data();
    void refusesProtectedAndDamaged();

private:
    QString write(const QString& kind, const QString& name);
    QString build(const QString& kind);

    QTemporaryDir m_dir;
};

void TestXlsReader::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void TestXlsReader::init()
{
    QDir(ConversionCache::folder()).removeRecursively();
}

QString TestXlsReader::write(const QString& kind, const QString& name)
{
    const QString path = m_dir.filePath(name);
    return runWriter({kind, path}) ? path : QString();
}

QString TestXlsReader::build(const QString& kind)
{
    const QString path =
        m_dir.filePath(QStringLiteral("built-%1.xls").arg(QString(kind).replace(u' ', u'-')));
    return runWriter({QStringLiteral("built"), kind, path}) ? path : QString();
}

void TestXlsReader::showsCellsAsTheSuite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Exceptions>("exceptions");

    const QString booleans = QStringLiteral("LibreOffice's CSV export writes a boolean as 1 or 0; Calc and "
                                            "Excel show TRUE or FALSE in the cell");
    // Number formats, booleans, error values, text of every width, empty rows and an empty sheet.
    QTest::newRow("xlwt workbook of formats and kinds")
        << QStringLiteral("formats")
        << Exceptions{{QStringLiteral("sheet Kinds, row 1:"), {QStringLiteral("yes\tTRUE"), booleans}},
                      {QStringLiteral("sheet Kinds, row 2:"), {QStringLiteral("no\tFALSE"), booleans}}};
    // Excel 5 and 95 keep text in the workbook's code page (here Cyrillic), and no shared strings;
    // LibreOffice no longer writes them, so the fixture writer builds one record by record.
    QTest::newRow("Excel 95 workbook")
        << QStringLiteral("built excel95")
        << Exceptions{{QStringLiteral("sheet Прайс, row 2:"), {QStringLiteral("TRUE"), booleans}}};
    QTest::newRow("xlwt workbook in the 1904 date system") << QStringLiteral("dates1904") << Exceptions{};
    // LibreOffice keeps each formula's result: numbers in the cell's format, text (one of it
    // continued over several records), booleans, errors.
    QTest::newRow("formulas saved by LibreOffice")
        << QStringLiteral("formulas")
        << Exceptions{{QStringLiteral("sheet Results, row 6:"), {QStringLiteral("true\tTRUE"), booleans}},
                      {QStringLiteral("sheet Results, row 7:"), {QStringLiteral("false\tFALSE"), booleans}}};
}

void TestXlsReader::showsCellsAsTheSuite()
{
    QFETCH(QString, kind);
    QFETCH(Exceptions, exceptions);
    const QString path = kind.startsWith(QStringLiteral("built "))
                             ? build(kind.mid(6))
                             : write(kind, kind + QStringLiteral(".xls"));
    QVERIFY(!path.isEmpty());
    const QString shownPath = m_dir.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".shown"));
    QVERIFY(runWriter({QStringLiteral("shown"), path, shownPath}));
    QStringList expected = fileLines(shownPath);
    QVERIFY(!expected.isEmpty());
    for (QString& line : expected) {
        for (const auto& [start, instead] : exceptions) {
            if (line.startsWith(start))
                line = start + u' ' + instead.first;
        }
    }

    const CatalogSource source = CatalogSource::resolve(path);
    QCOMPARE(source.status(), CatalogSource::Status::Ready);
    const QStringList lines = shownLines(source);
    for (qsizetype i = 0; i < std::min(lines.size(), expected.size()); ++i)
        QCOMPARE(lines[i], expected[i]);
    QCOMPARE(lines.size(), expected.size());
}

void TestXlsReader::readsLongTextContinuedOverRecords()
{
    // Five sheets whose cells hold 30,000 one-byte and 20,000 two-byte characters: each string
    // goes on over several CONTINUE records. Every sheet is read, every string whole.
    const QString path = write(QStringLiteral("long"), QStringLiteral("long.xls"));
    QVERIFY(!path.isEmpty());
    const CatalogSource source = CatalogSource::resolve(path);
    QCOMPARE(source.status(), CatalogSource::Status::Ready);
    const QStringList lines = fileLines(source.scanPath().qtPath());
    QCOMPARE(lines.size(), 15);
    for (int sheet = 0; sheet < 5; ++sheet) {
        QCOMPARE(source.converted()->sections.describe(sheet * 3 + 2),
                 QStringLiteral("sheet Sheet %1, row 2").arg(sheet + 1));
        QCOMPARE(lines[sheet * 3], QStringLiteral("kettle %1").arg(sheet + 1));
        QCOMPARE(lines[sheet * 3 + 2], QStringLiteral("teapot %1").arg(sheet + 1));
        const QStringList cells = lines[sheet * 3 + 1].split(u'\t');
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells[0].size(), 30000);
        QCOMPARE(cells[1].size(), 20000);
        // The writer numbers the stretches of each string: none lost or repeated.
        const QString latin = QStringLiteral("latin%1-").arg(sheet);
        QVERIFY(cells[0].startsWith(latin + QStringLiteral("00000 ") + latin + QStringLiteral("00001 ")));
        QVERIFY(cells[0].contains(latin + QStringLiteral("02000 ") + latin + QStringLiteral("02001 ")));
        QCOMPARE(cells[0].count(latin), 2308); // 13 characters a stretch, the last cut short
        const QString wide = QStringLiteral("é☕%1-").arg(sheet);
        QVERIFY(cells[1].contains(wide + QStringLiteral("01000 ") + wide + QStringLiteral("01001 ")));
        QCOMPARE(cells[1].count(wide), 2000); // 10 characters a stretch
    }
}

void TestXlsReader::readsHandBuiltRecords()
{
    // What no writer makes on purpose, record by record (read the same by xlrd): a shared string
    // whose CONTINUE records switch between one- and two-byte characters, with formatting runs and
    // extended data; cells out of row order and a cell written twice; RK, MULRK, BLANK, MULBLANK,
    // LABEL, BOOLERR and FORMULA records, one with its text in a STRING record continued; a chart's
    // substream inside the sheet.
    const QString path = build(QStringLiteral("records"));
    QVERIFY(!path.isEmpty());
    const CatalogSource source = CatalogSource::resolve(path);
    QCOMPARE(source.status(), CatalogSource::Status::Ready);
    QCOMPARE(shownLines(source), (QStringList{
                                     QStringLiteral("sheet Mixed, row 1: Blueberry ☕ kettle\tplain"),
                                     QStringLiteral("sheet Mixed, row 2: 1234\t123.45\t2.5"),
                                     QStringLiteral("sheet Mixed, row 3: 100\t7\t-3"),
                                     QStringLiteral("sheet Mixed, row 4: 日本"),
                                     QStringLiteral("sheet Mixed, row 5: inline label\tTRUE\t#DIV/0!"),
                                     QStringLiteral("sheet Mixed, row 6: teapöt\tTRUE\t#N/A\t\t25%"),
                                     QStringLiteral("sheet Mixed, row 7: $1,234.50"),
                                     QStringLiteral("sheet Second, row 1: Blueberry ☕ kettle\t24.5"),
                                     QStringLiteral("sheet Second, row 2: plain"),
                                 }));
}

void TestXlsReader::refusesProtectedAndDamaged_data()
{
    QTest::addColumn<QString>("make");   // a fixture kind, or "built KIND"
    QTest::addColumn<QString>("reason"); // a regular expression the refusal must match; empty: read

    const QString damaged = QStringLiteral("^The workbook is damaged or truncated: %1\\.$");
    QTest::newRow("saved with a password by LibreOffice")
        << QStringLiteral("locked") << QStringLiteral("^The workbook is protected by a password\\.$");
    QTest::newRow("FILEPASS record") << QStringLiteral("built filepass")
                                     << QStringLiteral("^The workbook is protected by a password\\.$");
    QTest::newRow("unknown version") << QStringLiteral("built unknown version")
                                     << damaged.arg(QStringLiteral(
                                            "its records are of an Excel version that is not known"));
    QTest::newRow("record past the stream's end")
        << QStringLiteral("built record past the end")
        << damaged.arg(QStringLiteral("its last record is cut short"));
    QTest::newRow("shared string past its records")
        << QStringLiteral("built string past its records")
        << damaged.arg(QStringLiteral("its shared strings are cut short"));
    QTest::newRow("more shared strings claimed than written")
        << QStringLiteral("built more strings claimed") << QString();
    QTest::newRow("shared string index out of range")
        << QStringLiteral("built shared string not there")
        << damaged.arg(QStringLiteral("a cell refers to a shared string the workbook does not have"));
    QTest::newRow("sheet outside the stream")
        << QStringLiteral("built sheet outside the stream")
        << damaged.arg(QStringLiteral("a sheet's records are not where the workbook says"));
    QTest::newRow("sheet at the workbook's settings")
        << QStringLiteral("built sheet at the workbook's settings")
        << damaged.arg(QStringLiteral("a sheet's records are not where the workbook says"));
    QTest::newRow("sheet inside a record")
        << QStringLiteral("built sheet not at a record")
        << damaged.arg(QStringLiteral("a sheet's records are not where the workbook says"));
    QTest::newRow("two sheets on the same records")
        << QStringLiteral("built sheets sharing records")
        << damaged.arg(QStringLiteral("two of its sheets claim the same records"));
    QTest::newRow("sheet without an end")
        << QStringLiteral("built sheet without an end")
        << damaged.arg(QStringLiteral("a sheet's records run into the next sheet's"));
    QTest::newRow("cell record cut short") << QStringLiteral("built cell cut short")
                                           << damaged.arg(QStringLiteral("a cell's record is cut short"));
    QTest::newRow("MULRK record cut short") << QStringLiteral("built mulrk cut short")
                                            << damaged.arg(QStringLiteral("a cell's record is cut short"));
    QTest::newRow("label longer than its record")
        << QStringLiteral("built label past its record")
        << damaged.arg(QStringLiteral("a cell's record is cut short"));
    QTest::newRow("sheet name longer than its record")
        << QStringLiteral("built sheet name past its record")
        << damaged.arg(QStringLiteral("a sheet's name is cut short"));
    QTest::newRow("file truncated") << QStringLiteral("truncated") << damaged.arg(QStringLiteral("[^.]+"));
}

void TestXlsReader::refusesProtectedAndDamaged()
{
    QFETCH(QString, make);
    QFETCH(QString, reason);
    QString path;
    if (make.startsWith(QStringLiteral("built ")))
        path = build(make.mid(6));
    else if (make == u"truncated")
        path = write(QStringLiteral("long"), QStringLiteral("truncated.xls"));
    else
        path = write(make, make + QStringLiteral(".xls"));
    QVERIFY(!path.isEmpty());
    if (make == u"truncated") {
        QFile file(path);
        QVERIFY(file.resize(100000));
    }
    const CatalogSource source = CatalogSource::resolve(path);
    if (reason.isEmpty()) {
        QCOMPARE(source.status(), CatalogSource::Status::Ready);
        QCOMPARE(shownLines(source), (QStringList{QStringLiteral("sheet Kettles, row 1: kettle\t24.5"),
                                                  QStringLiteral("sheet Kettles, row 2: teapot"),
                                                  QStringLiteral("sheet Teapots, row 1: kettle\t24.5"),
                                                  QStringLiteral("sheet Teapots, row 2: teapot")}));
        return;
    }
    QCOMPARE(source.status(), CatalogSource::Status::Refused);
    QVERIFY2(QRegularExpression(reason).match(source.reason()).hasMatch(), qPrintable(source.reason()));
    QVERIFY(!source.reason().contains(QStringLiteral("gsf"), Qt::CaseInsensitive));
}

QTEST_GUILESS_MAIN(TestXlsReader)
#include "tst_xlsreader.moc"
