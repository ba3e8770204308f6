#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// The rows of a CSV file as Python's csv module reads them (UTF-8), for checking what the program
// writes with a reader that is not its own. ok is false when Python could not read the file.
inline QList<QStringList> ReadCsvWithPython(const QString& path, bool* ok)
{
    static const char script[] = "import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    json.dump(list(csv.reader(f, strict=True)), sys.stdout)\n";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path});
    const bool finished = python.waitForFinished(60000);
    const QByteArray output = python.readAllStandardOutput();
    *ok = finished && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(output).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}
