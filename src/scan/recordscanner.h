#pragma once

#include "blocksearch.h"
#include "catalogscan.h"
#include "lineindex.h"
#include "prefilter.h"
#include "readbuffer.h"
#include "recordreader.h"

#include <QByteArrayView>

#include <array>
#include <memory>

class MappedRange;
class RegularExpression;
class ScanSink;
struct CatalogExtent;

// One scan of one catalog: reads large blocks, cuts them into records by the text reading rules
// (every CR dropped, Ctrl-Z ends the data, over-long records shortened), tests the records and
// reports matches and progress to the sink. Where the first slot allows it, whole runs of lines are
// searched at once and only the records around a hit are read one by one.
//
// The paths, fastest first: the swept scan (sweepLines: one pass indexes the LFs of a read's whole
// lines and vouches they are plain, a second looks for the prefilter's byte pairs alone); the
// prefilter's combined walk (filterLines, for reads holding irregular lines); the block search
// (scanLines, when the keywords give the prefilter nothing); record by record (readRecords).
class RecordScanner final
{
public:
    RecordScanner(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                  ScanSink& sink);
    RecordScanner(const RecordScanner&) = delete;
    RecordScanner& operator=(const RecordScanner&) = delete;
    ~RecordScanner();

    // Reads fd from its current position to its end.
    ScanReport run(int fd);
    // The same where the caller knows fd's position and the catalog's extent (what its open saw).
    ScanReport run(int fd, qint64 position, const CatalogExtent& extent);
    // Reads the bytes [from, to) of fd without moving its position (to < 0: up to the end), so that
    // several scanners can share one file; the first byte is reported at position from - origin.
    ScanReport runRange(int fd, qint64 from, qint64 to, qint64 origin);
    // The data ended on a Ctrl-Z: nothing after it belongs to the catalog.
    bool endedOnCtrlZ() const { return m_reader.dataEnded(); }
    // Counts records known not to match without reading them (a part of the catalog its index rules
    // out), with the refresh points among them where reading them would bring them; position: where
    // they end in the catalog. Reading goes on after them with runRange, and the report keeps adding
    // up across such calls.
    ScanReport passRecords(qint64 records, qint64 position);

private:
    bool stopped() const { return m_report.aborted || m_cutShort || m_reader.dataEnded(); }
    qint64 positionOf(const char* p) const { return m_bufferOffset + (p - m_piece); }
    ScanReport readAll(int fd, bool positioned, qint64 at, qint64 left);
    bool worthMapping(int fd, qint64 size) const;
    ScanReport scanMapped(int fd, const MappedRange& map, qint64 at);
    bool vouchForMatch(QByteArrayView* text, qint64 position);
    void cutShort();

    void scanBuffer(const char* begin, const char* end);
    void scanLines(const char* begin, const char* end);
    void searchSpan(const char* begin, const char* end, qint64 lines);
    void sweepLines(const char* begin, const char* end);
    void passLines(const char* begin, qsizetype from, qsizetype to);
    void filterLines(const char* begin, const char* end);
    const char* testCandidateLine(const char* lineStart, const char* candidate, const char* end);
    void readRecords(const char* begin, const char* end);
    void finish();

    void record(QByteArrayView text, bool overLong, qint64 position, int knownSlot = -1);
    bool matches(QByteArrayView text, qint64 number, int knownSlot);
    void reachCount(qint64 count, qint64 position);
    void pulse(qint64 position);

    ScanOptions m_options;
    std::array<RegularExpression*, 3> m_slots;
    ScanSink& m_sink;
    BlockSearch m_blockSearch;
    Prefilter m_prefilter;
    LineIndex m_lineIndex;
    bool m_blockMode = false;
    bool m_filterMode = false; // block mode through the prefilter rather than the block search
    int m_longLineChunks = 0;
    int m_slotCount = 1; // slots consulted: up to the first empty one
    // The slots that must see a record's text rather than its bytes: a record that is not UTF-8 is
    // given to them as its Windows-1252 text, written in UTF-8.
    std::array<bool, 3> m_textMatters{};
    // The block search of the first slot may only be asked about runs of lines that are UTF-8.
    bool m_blockNeedsUtf8 = false;
    QByteArray m_decoded;

    ReadBuffer m_buffer;
    const char* m_piece = nullptr; // the read or the piece of the map being scanned
    qint64 m_bufferOffset = 0;     // where m_piece starts, counted from the origin
    // While a mapped catalog is scanned: the map, the file and where the catalog ended when it began.
    const MappedRange* m_map = nullptr;
    int m_mapFd = -1;
    qint64 m_mapEnd = 0;
    qint64 m_mapEndPosition = 0; // the same end, counted from the origin as positions are
    QByteArray m_matchCopy;      // a match of a mapped catalog, as it was when it was vouched for
    bool m_cutShort = false;     // the catalog shrank under the map: the rest is no part of it
    // Cuts the records of every read that is not searched as a block of lines, and keeps the one
    // that runs on from one read to the next.
    RecordReader m_reader;

    qint64 m_testPosition = 0; // the position of the record under test, for a pulse during the test
    qint64 m_lastPulse = 0;    // the coarse clock at the start, the last refresh or the last pulse

    ScanReport m_report;
};
