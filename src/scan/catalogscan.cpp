#include "catalogscan.h"

#include "catalogextent.h"
#include "recordscanner.h"
#include "splitscan.h"

#include <thread>

#include <unistd.h>

int ScanThreads(const ScanOptions& options)
{
    if (options.threads > 0)
        return options.threads;
    // Asked once: the library reads the count from a system file at every call, and a list of many
    // small catalogs asks for every one of them.
    static const int cores = int(qBound(1u, std::thread::hardware_concurrency(), 16u));
    return cores;
}

ScanReport ScanCatalog(int fd, const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                       ScanSink& sink)
{
    const qint64 position = ::lseek(fd, 0, SEEK_CUR);
    return ScanCatalog(fd, position, CatalogExtent::of(fd), options, exprSlots, sink);
}

ScanReport ScanCatalog(int fd, qint64 position, const CatalogExtent& before, const ScanOptions& options,
                       const std::array<RegularExpression*, 3>& exprSlots, ScanSink& sink)
{
    ScanReport report;
    const std::vector<qint64> starts = SplitScan::plan(fd, options, position, before);
    if (starts.size() < 2 || !SplitScan(options, exprSlots, sink).run(fd, starts, before, &report))
        report = RecordScanner(options, exprSlots, sink).run(fd, position, before);
    NoteChangeUnderScan(fd, before, &report);
    return report;
}

void NoteChangeUnderScan(int fd, const CatalogExtent& before, ScanReport* report)
{
    // Written to under the scan, even where it still had the bytes: records read may mix old and new.
    if (!report->aborted && CatalogExtent::of(fd).changedSince(before))
        report->catalogChanged = true;
}
