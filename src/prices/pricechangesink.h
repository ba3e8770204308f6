#pragma once

#include "priceengine.h"
#include "scansink.h"

#include <QByteArray>
#include <QString>

// Changes the price in each matching record, then hands the record on to the next receiver (the
// printer, a saved file). A record whose price cannot be changed stops the changing there, as the
// Change Prices dialog stops at that row: it and the records after it go on unchanged, and
// error() says why.
class PriceChangeSink final : public ScanSink
{
public:
    PriceChangeSink(PriceEngine& engine, ScanSink& next) : m_engine(engine), m_next(next) {}

    void setCatalogName(const QString& name) { m_catalogName = name; }
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

    void match(QByteArrayView record, qint64 recordNumber) override;
    bool refresh(qint64 recordCount, qint64 bytePosition) override;

private:
    PriceEngine& m_engine;
    ScanSink& m_next;
    QString m_catalogName;
    QString m_error;
    QByteArray m_changed;
};
