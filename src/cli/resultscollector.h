#pragma once

#include "recordlist.h"
#include "resultsmodel.h"
#include "scansink.h"

#include <QString>

// Gathers the matches of tolvane-search into the same results model the window's grid uses, so
// a file saved from the command line is written by the same writers, row for row. Every match
// is also handed on to the counting printer.
class ResultsCollector final : public ScanSink
{
public:
    explicit ResultsCollector(ScanSink& counter) : m_counter(counter) {}

    // The catalog the next matches come from; the matches before it are moved into the model.
    void beginCatalog(const QString& name);
    // Moves the last matches into the model and numbers the rows.
    void finish();
    const ResultsModel& model() const { return m_model; }

    void match(QByteArrayView record, qint64 recordNumber) override;
    bool refresh(qint64 recordCount, qint64 bytePosition) override;

private:
    // Matches wait here in batches, so a large result set is never held twice.
    static constexpr qsizetype BatchSize = 65536;
    void moveToModel();

    ScanSink& m_counter;
    ResultsModel m_model;
    RecordList m_batch;
    QString m_catalog;
};
