#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Reads a results file back with a reader that is not the program's own (Python's csv and
// html.parser, xlrd, openpyxl, unrtf; tests/export/readers/readtable.py runs them).
struct OutsideSheet
{
    QString name;
    QList<QStringList> rows;  // cell texts; a number as its shortest text ("1", not "1.0")
    QList<QStringList> kinds; // per cell: "s" text, "n" number, "e" empty, "h" header cell
};

struct OutsideRead
{
    QList<OutsideSheet> sheets;
    QStringList problems;       // what the reader found wrong with the file
    QString failure;            // the reader itself failed (its message)
    bool byteOrderMark = false; // a CSV file starts with the UTF-8 byte-order mark
};

inline OutsideRead ReadWithOutsideReader(const QString& kind, const QString& path)
{
    OutsideRead read;
    QProcess process;
    process.start(QStringLiteral(TOLVANE_PYTHON3), {QStringLiteral(TOLVANE_TABLE_READER), kind, path});
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        read.failure = QString::fromUtf8(process.readAllStandardError()) + process.errorString();
        return read;
    }
    const QJsonObject top = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    read.byteOrderMark = top.value(QStringLiteral("bom")).toBool();
    for (const QJsonValue& problem : top.value(QStringLiteral("problems")).toArray())
        read.problems.append(problem.toString());
    for (const QJsonValue& sheetValue : top.value(QStringLiteral("sheets")).toArray()) {
        const QJsonObject sheetObject = sheetValue.toObject();
        OutsideSheet sheet;
        sheet.name = sheetObject.value(QStringLiteral("name")).toString();
        for (const QJsonValue& rowValue : sheetObject.value(QStringLiteral("rows")).toArray()) {
            QStringList texts;
            QStringList kinds;
            for (const QJsonValue& cellValue : rowValue.toArray()) {
                const QJsonArray cell = cellValue.toArray();
                kinds.append(cell.at(0).toString());
                const QJsonValue value = cell.at(1);
                texts.append(value.isDouble() ? QString::number(value.toDouble(), 'g', 17)
                                              : value.toString());
            }
            sheet.rows.append(texts);
            sheet.kinds.append(kinds);
        }
        read.sheets.append(sheet);
    }
    return read;
}
