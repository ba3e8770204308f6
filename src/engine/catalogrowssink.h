#pragma once

#include "recordlist.h"
#include "scansink.h"

#include <QElapsedTimer>

#include <deque>
#include <functional>

// Keeps a catalog's matches as the grid will show them (the records and their line numbers), on
// the thread that runs the search, and says how far the scan is now and then (as often as a person
// can notice), for a progress bar on another thread.
class CatalogRowsSink final : public ScanSink
{
public:
    using Progress = std::function<void(qint64 bytePosition)>;

    CatalogRowsSink(RecordList& records, std::deque<qint64>& lines, Progress progress);

    void match(QByteArrayView record, qint64 recordNumber) override;
    bool refresh(qint64 recordCount, qint64 bytePosition) override;
    bool pulse(qint64 recordCount, qint64 bytePosition) override;

private:
    void tell(qint64 bytePosition);

    RecordList& m_records;
    std::deque<qint64>& m_lines;
    Progress m_progress;
    QElapsedTimer m_sinceTold;
};
