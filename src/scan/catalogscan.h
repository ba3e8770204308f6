#pragma once

#include <QtGlobal>

#include <array>

#include <sys/types.h>

class RegularExpression;
class ScanSink;
struct CatalogExtent;

struct ScanOptions
{
    int maxLineLength = 2048; // a record keeps at most maxLineLength - 1 bytes
    int refreshRate = 2000;   // records between two ScanSink::refresh calls
    int pulseInterval = 25;   // milliseconds after which a ScanSink::pulse call is due; 0: at every chance
    int lineDelimiter = 10;   // the byte that ends a record
    // Tuning and test knobs: the size of one read, and whether whole blocks may be searched at once
    // (the results are the same either way).
    qsizetype readSize = 1 << 18;
    bool blockSearch = true;
    bool prefilter = true; // block search through the keyword prefilter where the slots allow it
    // A large catalog is cut into parts scanned on this many threads at once (0: one per core), each
    // part at least splitMinBytes long (0: the default size); the sink sees the same calls either way.
    int threads = 0;
    qint64 splitMinBytes = 0;
    // A regular file on a local file system of at least mapMinBytes (0: the default size, < 0: none)
    // is scanned through a memory map rather than read into a buffer; the results are the same. A scan
    // through readFunction or positionedReadFunction reads.
    qint64 mapMinBytes = 0;
    // Called on the scanning thread before each piece of a mapped catalog is scanned, with the catalog
    // and the piece's position; tests change the file here.
    void (*beforeMappedPiece)(int fd, qint64 position) = nullptr;
    // Reads as ::read does (which nullptr stands for); tests put failing reads here.
    ssize_t (*readFunction)(int fd, void* buffer, size_t size) = nullptr;
    // Reads as ::pread does, for the parts of a split scan (nullptr: ::pread). A split scan is only
    // made when readFunction is null or this is set too.
    ssize_t (*positionedReadFunction)(int fd, void* buffer, size_t size, off_t offset) = nullptr;
};

struct ScanReport
{
    qint64 recordCount = 0;            // records read and tested
    bool aborted = false;              // a refresh call returned false
    qint64 overLongLine = 0;           // 0 = none, else the number of the last over-long record
    qint64 untestableCount = 0;        // records whose test hit a limit (counted as not matching)
    qint64 firstUntestableRecord = 0;  // the first of them, 0 = none
    bool untestableBySynonyms = false; // some of them hit the limit in a slot that holds synonyms
    qint64 bytesRead = 0;
    int readError = 0; // the errno of a read that failed: the scan stopped there, short of the end
    // The catalog shrank or was written to while it was read: the scan read it as it was when it
    // began, as far as it still could; a record the change cut short was left out.
    bool catalogChanged = false;
};

// The threads a scan may read on: options.threads, or one per core when that is 0.
int ScanThreads(const ScanOptions& options);

// Reads the catalog open at fd (from its current position to its end, or to a Ctrl-Z) record by
// record, tests each record against the expression slots and hands the matching ones to sink.
// Slot 0 is always consulted; slot 1 and 2 only while their expressions are non-empty. A read error
// stops the scan with readError set: the records before it were tested, the unfinished one after the
// last delimiter is not (it is no record of the file). A regular file is read up to the size it had
// when the scan began; a change to it under the scan sets catalogChanged. The caller opens and
// closes fd.
// A large catalog may be read on several threads at once (ScanOptions::threads); the sink is only
// ever called on the calling thread, and with the same calls as a single reader would make.
ScanReport ScanCatalog(int fd, const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                       ScanSink& sink);
// The same where the caller knows fd's position and the catalog's extent at the start of the scan (a
// catalog opened just now: its start, and what its open saw), which spares asking the system again.
ScanReport ScanCatalog(int fd, qint64 position, const CatalogExtent& before, const ScanOptions& options,
                       const std::array<RegularExpression*, 3>& exprSlots, ScanSink& sink);
// Sets report's catalogChanged when the catalog open at fd was written to since before was taken; an
// aborted scan is not looked at. Every way of scanning a catalog ends with it.
void NoteChangeUnderScan(int fd, const CatalogExtent& before, ScanReport* report);
