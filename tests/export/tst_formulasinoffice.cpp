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

// A record that a spreadsheet would take for a formula, saved as CSV and as HTML, opened in
// LibreOffice Calc: no cell may come out as a formula, and each record's text is shown.
class TestFormulasInOffice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsStayText();
};

void TestFormulasInOffice::recordsStayText()
{
    QVERIFY2(QFileInfo(QStringLiteral(TOLVANE_SOFFICE)).isExecutable(),
             "LibreOffice (soffice) is needed: tools/setup.sh installs libreoffice-calc-nogui");
    const QByteArrayList records = {"=1+1",      "=HYPERLINK(\"http://evil.example/\",\"click\")",
                                    "+1+1",      "-2+3",
                                    "@SUM(1,2)", "=cmd|' /C calc'!A0",
                                    "-5",        "plain kettle 12.50"};
    ResultsModel model;
    const RecordList list = listOf(records);
    model.fill(ResultsModel::CatalogColumn, 0, list, QStringLiteral("=evil.txt"));
    model.fill(ResultsModel::RecordColumn, 0, list, {});
    model.renumber();
    const ResultsTable table(model, ResultsTable::allColumns());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList paths = {dir.filePath(QStringLiteral("formulas.csv")),
                               dir.filePath(QStringLiteral("formulas.html"))};
    QString error;
    QVERIFY2(ResultsFile::save(paths[0], ResultsFormat::Csv, table, &error), qPrintable(error));
    QVERIFY2(ResultsFile::save(paths[1], ResultsFormat::Html, table, &error), qPrintable(error));

    QProcess office;
    office.start(QStringLiteral(TOLVANE_PYTHON3),
                 QStringList{QStringLiteral(TOLVANE_OFFICE_READER), QStringLiteral(TOLVANE_SOFFICE)} + paths);
    QVERIFY(office.waitForFinished(600000));
    QVERIFY2(office.exitStatus() == QProcess::NormalExit && office.exitCode() == 0,
             office.readAllStandardError().constData());
    const QJsonObject books = QJsonDocument::fromJson(office.readAllStandardOutput()).object();

    for (const QString& path : paths) {
        const QJsonArray rows = books.value(path).toArray();
        QCOMPARE(rows.size(), records.size() + 1);
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QJsonArray cells = rows[r].toArray();
            for (const QJsonValue& cell : cells)
                QVERIFY2(
                    cell.toArray().at(0).toString() != QLatin1String("f"),
                    qPrintable(path + QStringLiteral(": a formula: ") + cell.toArray().at(1).toString()));
            const QString record = QString::fromUtf8(records[r - 1]);
            const QJsonArray shown = cells.at(2).toArray();
            if (record == QLatin1String("-5")) {
                // A plain number is left as it is, and a spreadsheet shows it as the number.
                QCOMPARE(shown.at(1).toDouble(), -5.0);
            } else {
                // The text is shown whole, behind the apostrophe that keeps it text.
                QVERIFY2(shown.at(1).toString().endsWith(record),
                         qPrintable(path + QStringLiteral(": ") + shown.at(1).toString()));
            }
            QVERIFY(cells.at(1).toArray().at(1).toString().endsWith(QStringLiteral("=evil.txt")));
        }
    }
}

QTEST_GUILESS_MAIN(TestFormulasInOffice)
#include "tst_formulasinoffice.moc"
