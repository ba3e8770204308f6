#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include "matchfilter.h"

#include <memory>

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

    // Called between records, or between reads, once some time has passed since the start, the last
    // refresh or the last pulse (ScanOptions::pulseInterval): however long a record takes or however
    // far apart the refresh points are (a record with no end never reaches one), a window can repaint
    // and take an Abort. recordCount records have been tested and reported. Returning false aborts as
    // refresh does. The default keeps scanning.
    virtual bool pulse(qint64 recordCount, qint64 bytePosition);

    // False when match never looks at the record (a counter): a scan split across threads then hands
    // over only the numbers of the matches. The default is true.
    virtual bool wantsRecords() const;

    // A sink that passes on only some matches (a price range) may give a filter of its own for each
    // part of a split scan: the part's thread then tests its matches there, and only the kept ones
    // are handed over to be reported (match still sees them). The default is none.
    virtual std::unique_ptr<MatchFilter> matchFilter() const;
};
