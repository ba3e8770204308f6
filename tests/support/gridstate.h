#pragma once

#include "results.h"
#include "resultsmodel.h"

#include <QByteArrayList>
#include <QCryptographicHash>

// The results grid as bytes, row by row: the number and catalog cells, the record's bytes as
// stored and where it was found, so two states of the grid compare byte for byte.
inline QByteArray GridRowState(const ResultsModel& model, int row)
{
    QByteArray state = model.cellText(ResultsModel::NumberColumn, row).toUtf8() + '\x1f' +
                       model.cellText(ResultsModel::CatalogColumn, row).toUtf8() + '\x1f' +
                       model.recordBytes(row).toByteArray() + '\x1f';
    if (const auto origin = model.origin(row))
        state += origin->catalog.path.bytes() + ':' + QByteArray::number(origin->line);
    return state;
}

inline QByteArrayList GridRows()
{
    QByteArrayList rows;
    const ResultsModel* model = Results::model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows << GridRowState(*model, row);
    return rows;
}

// The same for a grid too large to hold twice: a digest of every row's state.
inline QByteArray GridDigest()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const ResultsModel* model = Results::model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QByteArray state = GridRowState(*model, row);
        hash.addData(QByteArray::number(state.size()));
        hash.addData(state);
    }
    return hash.result();
}
