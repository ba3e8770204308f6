#include "catalogscan.h"

#include "recordscanner.h"
#include "splitscan.h"

#include <thread>

int ScanThreads(const ScanOptions& options)
{
    if (options.threads > 0)
        return options.threads;
    return int(qBound(1u, std::thread::hardware_concurrency(), 16u));
}

ScanReport ScanCatalog(int fd, const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                       ScanSink& sink)
{
    if (const std::vector<qint64> starts = SplitScan::plan(fd, options); starts.size() > 1) {
        ScanReport report;
        if (SplitScan(options, exprSlots, sink).run(fd, starts, &report))
            return report;
    }
    RecordScanner scanner(options, exprSlots, sink);
    return scanner.run(fd);
}
