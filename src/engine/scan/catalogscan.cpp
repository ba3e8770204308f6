/*
 * Scans the file descriptor with a RecordScanner built from the options, expressions and sink.
 */
#include "catalogscan.h"

#include "recordscanner.h"

ScanReport ScanCatalog(int fd, const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                       ScanSink& sink)
{
    RecordScanner scanner(options, exprSlots, sink);
    return scanner.run(fd);
}
