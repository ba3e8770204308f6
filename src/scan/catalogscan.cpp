#include "catalogscan.h"

#include "catalogextent.h"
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
    const CatalogExtent before = CatalogExtent::of(fd);
    ScanReport report;
    const std::vector<qint64> starts = SplitScan::plan(fd, options);
    if (starts.size() < 2 || !SplitScan(options, exprSlots, sink).run(fd, starts, &report))
        report = RecordScanner(options, exprSlots, sink).run(fd);
    // Written to under the scan, even where it still had the bytes: records read may mix old and new.
    if (!report.aborted && CatalogExtent::of(fd).changedSince(before))
        report.catalogChanged = true;
    return report;
}
