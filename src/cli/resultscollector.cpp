/*
 * Each match is handed on to the counting sink and kept in a batch. The batch is copied into the
 * model, catalog column then record column, starting at the model's current row count. That
 * happens when the batch reaches BatchSize, when another catalog begins, and at finish, which also
 * numbers the rows.
 */
#include "resultscollector.h"

void ResultsCollector::beginCatalog(const QString& name)
{
    moveToModel();
    m_catalog = name;
}

void ResultsCollector::finish()
{
    moveToModel();
    m_model.renumber();
}

void ResultsCollector::match(QByteArrayView record, qint64 recordNumber)
{
    m_counter.match(record, recordNumber);
    m_batch.add(record);
    if (m_batch.count() >= BatchSize)
        moveToModel();
}

bool ResultsCollector::refresh(qint64 recordCount, qint64 bytePosition)
{
    return m_counter.refresh(recordCount, bytePosition);
}

void ResultsCollector::moveToModel()
{
    if (m_batch.isEmpty())
        return;
    const int first = m_model.rowCount();
    m_model.fill(ResultsModel::CatalogColumn, first, m_batch, m_catalog);
    m_model.fill(ResultsModel::RecordColumn, first, m_batch, QString());
    m_batch.clear();
}
