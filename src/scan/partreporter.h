#pragma once

#include "catalogscan.h"

#include <QElapsedTimer>

class PartitionBuffer;
class ScanSink;

// Reports, on the calling thread, what a scan on another thread handed over through a
// PartitionBuffer: its matches numbered on from the records already reported, with the refresh
// points among them, so the sink sees what one scanner reading on would have given it. While the
// other thread is behind, the sink is pulsed, so a window stays live and takes an Abort.
class PartReporter final
{
public:
    PartReporter(const ScanOptions& options, ScanSink& sink);

    // Reports part after the report->recordCount records before it and adds the part's report to
    // *report. Stops early (report->aborted) when the sink asks to.
    void report(PartitionBuffer& part, ScanReport* report);

private:
    bool reach(qint64 count, qint64 position, ScanReport* report);

    const qint64 m_refreshRate;
    const int m_pulseInterval;
    ScanSink& m_sink;
    QElapsedTimer m_sincePulse; // since the last refresh or pulse of the sink
};
