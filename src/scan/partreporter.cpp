/*
 * Turns the batches of one part of a split scan, taken from its PartitionBuffer, into the sink
 * calls a single scan reading on would make. Match numbers are shifted by the records reported
 * before the part, and refresh points are replayed between them. While no batch comes, the sink is
 * pulsed every pulse interval. At the end the part's own report is folded into the running one.
 */
#include "partreporter.h"

#include "partitionbuffer.h"
#include "scansink.h"

PartReporter::PartReporter(const ScanOptions& options, ScanSink& sink)
    : m_refreshRate(qMax(options.refreshRate, 1)), m_pulseInterval(options.pulseInterval), m_sink(sink)
{
}

void PartReporter::report(PartitionBuffer& part, ScanReport* report)
{
    const qint64 before = report->recordCount;
    qint64 position = 0;
    const int wait = qMax(1, m_pulseInterval);
    m_sincePulse.start();
    for (;;) {
        PartitionBuffer::Batch batch;
        const PartitionBuffer::Next next = part.take(&batch, wait);
        if (next == PartitionBuffer::Next::Closed)
            break;
        if (next == PartitionBuffer::Next::Batch) {
            for (const PartitionBuffer::Match& match : batch.matches) {
                // Refresh points before the match go out first. For example, with rate 100, 250
                // records before and part match 60, reach(309) refreshes at 300, then record 310
                // is matched, then reach(310) counts it.
                if (!reach(before + match.number - 1, batch.position, report))
                    return;
                m_sink.match(QByteArrayView(batch.bytes.constData() + match.offset, match.length),
                             before + match.number);
                if (!reach(before + match.number, batch.position, report))
                    return;
            }
            position = batch.position;
            // testedThrough carries the count past the batch's last match to every record the part
            // had tested by then.
            if (!reach(before + batch.testedThrough, position, report))
                return;
        }
        // The part's scan may be behind: the window must still repaint and take an Abort.
        if (m_sincePulse.elapsed() >= m_pulseInterval) {
            m_sincePulse.restart();
            if (!m_sink.pulse(report->recordCount, position)) {
                report->aborted = true;
                return;
            }
        }
    }
    const ScanReport& done = part.report();
    if (!reach(before + done.recordCount, position, report))
        return;
    if (done.overLongLine)
        report->overLongLine = before + done.overLongLine;
    // Only the first untestable record of the whole scan is kept, so a later part does not
    // overwrite an earlier one.
    if (done.untestableCount && !report->untestableCount)
        report->firstUntestableRecord = before + done.firstUntestableRecord;
    report->untestableCount += done.untestableCount;
    report->untestableBySynonyms = report->untestableBySynonyms || done.untestableBySynonyms;
    report->bytesRead += done.bytesRead;
    report->readError = done.readError;
    report->catalogChanged = report->catalogChanged || done.catalogChanged;
}

// Counts the records up to count as reported, calling refresh at each refresh point on the way.
bool PartReporter::reach(qint64 count, qint64 position, ScanReport* report)
{
    // The first point strictly above what is already reported: 250 reported at rate 100 starts at
    // 300.
    for (qint64 point = (report->recordCount / m_refreshRate + 1) * m_refreshRate; point <= count;
         point += m_refreshRate) {
        report->recordCount = point;
        if (!m_sink.refresh(point, position)) {
            report->aborted = true;
            return false;
        }
        // A refresh also keeps the window live, so the next pulse is timed from here.
        m_sincePulse.restart();
    }
    // qMax keeps the count from going back when count is below what is already reported.
    report->recordCount = qMax(report->recordCount, count);
    return true;
}
