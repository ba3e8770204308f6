#include "recordlists.h"
#include "resultsfile.h"
#include "resultsmodel.h"
#include "resultstable.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One row of the saved table: its record, its catalog's name, and the end of the text Calc must
// show for each (what Calc drops in front of a cell is not shown; the rest is, whole).
struct Case
{
    const char* name;
    QByteArray record;
    QByteArray catalog;
    const char* recordShown;
    const char* catalogShown;
};

const Case Cases[] = {
    {"formula", "=1+1", "=evil.txt", "=1+1", "=evil.txt"},
    {"link", "=HYPERLINK(\"http://evil.example/\",\"click\")", "a.txt", "=HYPERLINK(", "a.txt"},
    {"plus", "+1+1", "a.txt", "+1+1", "a.txt"},
    {"minus sum", "-2+3", "a.txt", "-2+3", "a.txt"},
    {"at", "@SUM(1,2)", "a.txt", "@SUM(1,2)", "a.txt"},
    {"command", "=cmd|' /C calc'!A0", "a.txt", "=cmd|' /C calc'!A0", "a.txt"},
    {"blanks before a link", "   =HYPERLINK(\"http://x\",\"y\")", "a.txt", "=HYPERLINK(\"http://x\",\"y\")",
     "a.txt"},
    {"tab before a formula", "\t=1+1", "a.txt", "=1+1", "a.txt"},
    {"tab and blank before a sign", "\t -A1+1", "a.txt", "-A1+1", "a.txt"},
    {"line break before a formula", "\n=1+1", "a.txt", "=1+1", "a.txt"},
    {"control character before a formula", "\x01=1+1", "a.txt", "=1+1", "a.txt"},
    {"U+FFFF before a formula", "\xEF\xBF\xBF=1+1", "a.txt", "=1+1", "a.txt"},
    {"U+FFFE before a formula", "\xEF\xBF\xBE=1+1", "a.txt", "=1+1", "a.txt"},
    {"U+FFFF and blanks before at", "\xEF\xBF\xBF  @SUM(1,2)", "a.txt", "@SUM(1,2)", "a.txt"},
    {"blanks before a catalog's formula", "kettle", "  =2+2.txt", "kettle", "=2+2.txt"},
    {"tab before a catalog's formula", "kettle", "\t+2+2.txt", "kettle", "+2+2.txt"},
    {"number", "-5", "a.txt", nullptr, "a.txt"},
    {"plain", "plain kettle 12.50", "a.txt", "plain kettle 12.50", "a.txt"},
};

} // namespace

// Records and catalog names that a spreadsheet would take for a formula, saved as CSV and as HTML,
// opened in LibreOffice Calc: no cell may come out as a formula, and each text is shown.
class TestFormulasInOffice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cellsStayText_data();
    void cellsStayText();

private:
    QTemporaryDir m_dir;
    QJsonObject m_books;
    QStringList m_paths;
};

void TestFormulasInOffice::initTestCase()
{
    QVERIFY2(QFileInfo(QStringLiteral(TOLVANE_SOFFICE)).isExecutable(),
             "LibreOffice (soffice) is needed: tools/setup.sh installs libreoffice-calc-nogui");
    ResultsModel model;
    int row = 0;
    for (const Case& c : Cases) {
        const RecordList list = listOf({c.record});
        model.fill(ResultsModel::CatalogColumn, row, list, QString::fromUtf8(c.catalog));
        model.fill(ResultsModel::RecordColumn, row, list, {});
        ++row;
    }
    model.renumber();
    const ResultsTable table(model, ResultsTable::allColumns());

    QVERIFY(m_dir.isValid());
    m_paths = QStringList{m_dir.filePath(QStringLiteral("formulas.csv")),
                          m_dir.filePath(QStringLiteral("formulas.html"))};
    QString error;
    QVERIFY2(ResultsFile::save(m_paths[0], ResultsFormat::Csv, table, &error), qPrintable(error));
    QVERIFY2(ResultsFile::save(m_paths[1], ResultsFormat::Html, table, &error), qPrintable(error));

    // Calc starts once for both files: its start is most of the test's time.
    QProcess office;
    office.start(QStringLiteral(TOLVANE_PYTHON3),
                 QStringList{QStringLiteral(TOLVANE_OFFICE_READER), QStringLiteral(TOLVANE_SOFFICE)} +
                     m_paths);
    QVERIFY(office.waitForFinished(600000));
    QVERIFY2(office.exitStatus() == QProcess::NormalExit && office.exitCode() == 0,
             office.readAllStandardError().constData());
    m_books = QJsonDocument::fromJson(office.readAllStandardOutput()).object();
    for (const QString& path : m_paths)
        QCOMPARE(m_books.value(path).toArray().size(), qsizetype(std::size(Cases)) + 1);
}

void TestFormulasInOffice::cellsStayText_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("format");
    for (const QString& format : {QStringLiteral("csv"), QStringLiteral("html")}) {
        int row = 1; // under the caption row
        for (const Case& c : Cases) {
            QTest::addRow("%s %s", qPrintable(format), c.name) << row << format;
            ++row;
        }
    }
}

void TestFormulasInOffice::cellsStayText()
{
    QFETCH(int, row);
    QFETCH(QString, format);
    const Case& c = Cases[row - 1];
    const QString path = m_paths[format == QLatin1String("csv") ? 0 : 1];
    const QJsonArray cells = m_books.value(path).toArray().at(row).toArray();
    QCOMPARE(cells.size(), 3);
    for (const QJsonValue& cell : cells)
        QVERIFY2(cell.toArray().at(0).toString() != QLatin1String("f"),
                 qPrintable(QStringLiteral("a formula: ") + cell.toArray().at(1).toString()));
    const QJsonArray record = cells.at(2).toArray();
    if (!c.recordShown) {
        // A plain number is left as it is, and a spreadsheet shows it as the number.
        QCOMPARE(record.at(1).toDouble(), -5.0);
    } else {
        // The text is shown, behind the apostrophe that keeps it text.
        QVERIFY2(record.at(1).toString().contains(QString::fromUtf8(c.recordShown)),
                 qPrintable(record.at(1).toString()));
    }
    QVERIFY2(cells.at(1).toArray().at(1).toString().endsWith(QString::fromUtf8(c.catalogShown)),
             qPrintable(cells.at(1).toArray().at(1).toString()));
}

QTEST_GUILESS_MAIN(TestFormulasInOffice)
#include "tst_formulasinoffice.moc"
