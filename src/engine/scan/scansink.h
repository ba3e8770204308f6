#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// Receives what a catalog scan finds: a result list, a printer, a counter, a test collector.
class ScanSink
{
public:
    virtual ~ScanSink();

    // Once per matching record, in file order. record: the record's bytes (CRs dropped, delimiter
    // removed, shortened when over-long); valid only during the call. recordNumber counts from 1.
    virtual void match(QByteArrayView record, qint64 recordNumber) = 0;

    // Called exactly when recordCount becomes a multiple of the refresh rate, after that record was
    // tested and reported; bytePosition is how far into the file the scan has read (approximate).
    // Returning false aborts: the scan stops right there and tests no later record.
    virtual bool refresh(qint64 recordCount, qint64 bytePosition) = 0;
};
