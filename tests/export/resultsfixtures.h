#pragma once

#include "recordlists.h"
#include "resultsfile.h"
#include "resultsmodel.h"

#include <QFile>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>
#include <vector>

// What the tests of the saved-file writers share: results to save and the files they are saved to.

using Rows = QList<QStringList>;

Q_DECLARE_METATYPE(ResultsFormat)

// Results as a search leaves them, with the cells that trouble file formats: commas, quotes,
// markup characters, UTF-8 and Windows-1252 accents, an edited record with a line break.
inline std::unique_ptr<ResultsModel> troublesomeResults()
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
inline Rows shownRows(const ResultsModel& model, const std::vector<int>& columns, const QString& info)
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

inline const char* readerKind(ResultsFormat format)
{
    static const char* const kinds[] = {"csv", "doc", "html", "txt", "xls", "xlsx"};
    return kinds[int(format)];
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}
