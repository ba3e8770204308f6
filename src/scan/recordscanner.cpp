#include "recordscanner.h"

#include "bytescan.h"
#include "catalogextent.h"
#include "keywordsyntax.h"
#include "localfilesystem.h"
#include "mappedrange.h"
#include "recordtext.h"
#include "regularexpression.h"
#include "scansink.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char Cr = '\r';
constexpr char Lf = '\n';
constexpr char CtrlZ = 26;
// A catalog (or a part of one) this large is scanned through a map: below it the map's set-up and
// its page faults cost more than the copy a read makes.
constexpr qint64 MapMinBytes = 1 << 20;
// A mapped catalog's pages are let go this far behind the scan: the map would otherwise leave the
// whole catalog in the program's resident memory, as system monitors show it, though no record
// looks back that far (a record that runs over a piece is kept by the record reader).
constexpr qint64 MapReleaseStep = qint64(16) << 20;

// Lets the pages of [begin, end) of a map go: whole pages only; the page cache keeps the file.
void releaseMappedPages(const char* begin, const char* end)
{
    static const quintptr page = quintptr(::sysconf(_SC_PAGESIZE));
    const quintptr first = (quintptr(begin) + page - 1) & ~(page - 1);
    const quintptr last = quintptr(end) & ~(page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), size_t(last - first), MADV_DONTNEED);
}

const char* find(const char* begin, const char* end, char byte)
{
    return static_cast<const char*>(std::memchr(begin, byte, size_t(end - begin)));
}

const char* findLast(const char* begin, const char* end, char byte)
{
    return static_cast<const char*>(memrchr(begin, byte, size_t(end - begin)));
}

// Milliseconds of a clock that is cheap to read (a few nanoseconds): the scan looks at it after every
// record it tests. Its steps of a few milliseconds are fine enough for the pulse.
qint64 coarseMilliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

} // namespace

RecordScanner::RecordScanner(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                             ScanSink& sink)
    : m_options(options), m_slots(exprSlots), m_sink(sink),
      m_reader(options.lineDelimiter, options.maxLineLength)
{
    m_lastPulse = coarseMilliseconds();
    m_options.maxLineLength = qMax(m_options.maxLineLength, 1);
    m_options.refreshRate = qMax(m_options.refreshRate, 1);
    // The line index of a read counts its LFs in 32 bits.
    m_options.readSize = qBound<qsizetype>(1, m_options.readSize, qsizetype(1) << 30);
    // The first empty slot ends the list; slots after it are never consulted.
    while (m_slotCount < 3 && m_slots[m_slotCount] && !m_slots[m_slotCount]->GetExpression().isEmpty())
        ++m_slotCount;
    for (int i = 0; i < m_slotCount; ++i) {
        // A free expression (a synonym) may take long on one record: the window is kept live and an
        // Abort is taken during the test itself.
        if (!m_slots[i]->isKeywordMatched())
            m_slots[i]->setProgressCheck([this] {
                pulse(m_testPosition);
                return !m_report.aborted;
            });
        const bool neutral =
            KeywordSyntax::isByteNeutral(m_slots[i]->GetExpression(), m_slots[i]->caseInsensitive());
        m_textMatters[i] = !neutral;
        if (i == 0)
            m_blockNeedsUtf8 = !neutral;
    }
    const int delimiter = m_options.lineDelimiter;
    // The filter's byte pass takes every line within one 64-byte piece for a short one.
    m_filterMode = m_options.blockSearch && m_options.prefilter && delimiter == Lf &&
                   m_options.maxLineLength >= 128 && m_prefilter.prepare(m_slots, m_slotCount);
    // The block paths know an over-long line by a whole 64-byte piece without a line feed, which only
    // a line of 127 bytes or more is sure to hold wherever it starts.
    m_blockMode = m_options.blockSearch && delimiter == Lf && m_options.maxLineLength >= 128 &&
                  (m_filterMode || m_blockSearch.prepare(*m_slots[0]));
    // The shortest over-long line holds this many whole 64-byte pieces without a line feed.
    m_longLineChunks = qMax(1, m_options.maxLineLength / 64 - 1);
}

RecordScanner::~RecordScanner()
{
    for (int i = 0; i < m_slotCount; ++i)
        m_slots[i]->setProgressCheck({});
    ReadBuffer::giveBack(std::move(m_buffer));
}

ScanReport RecordScanner::run(int fd)
{
    const qint64 position = ::lseek(fd, 0, SEEK_CUR);
    return run(fd, position, CatalogExtent::of(fd));
}

ScanReport RecordScanner::run(int fd, qint64 position, const CatalogExtent& extent)
{
    // A catalog that grows while it is read is read as it was; one that shrinks is cut short.
    return readAll(fd, false, position, extent.bytesFrom(position));
}

ScanReport RecordScanner::runRange(int fd, qint64 from, qint64 to, qint64 origin)
{
    m_bufferOffset = from - origin;
    const CatalogExtent extent = to >= 0 ? CatalogExtent() : CatalogExtent::of(fd);
    return readAll(fd, true, from, to >= 0 ? to - from : extent.bytesFrom(from));
}

ScanReport RecordScanner::passRecords(qint64 records, qint64 position)
{
    const qint64 rate = m_options.refreshRate;
    const qint64 target = m_report.recordCount + records;
    while (!stopped() && m_report.recordCount < target) {
        const qint64 nextPoint = (m_report.recordCount / rate + 1) * rate;
        reachCount(qMin(nextPoint, target), position);
    }
    m_bufferOffset = position;
    pulse(position);
    return m_report;
}

// Plain reads from the current position (at), or positioned reads from at; left: the bytes to read,
// -1 for all there are.
ScanReport RecordScanner::readAll(int fd, bool positioned, qint64 at, qint64 left)
{
    m_lastPulse = coarseMilliseconds();
    if (m_filterMode)
        m_lineIndex.reserve(m_options.readSize);
    if (worthMapping(fd, left)) {
        const MappedRange map(fd, at, at + left);
        if (map.isMapped())
            return scanMapped(fd, map, at);
    }
    // Not cleared: a read fills what is used, and a small catalog touches only the pages it needs.
    // Kept from one range to the next (an indexed search reads many small ones), and from one
    // catalog to the next (the thread's buffer).
    if (!m_buffer)
        m_buffer = ReadBuffer::borrow(size_t(m_options.readSize));
    m_piece = m_buffer.data();
    const auto readFile = m_options.readFunction ? m_options.readFunction : ::read;
    const auto readFileAt = m_options.positionedReadFunction ? m_options.positionedReadFunction : ::pread;
    while (!stopped()) {
        size_t wanted = size_t(m_options.readSize);
        if (left >= 0)
            wanted = size_t(qMin<qint64>(qint64(wanted), left));
        if (wanted == 0)
            break;
        const ssize_t got =
            positioned ? readFileAt(fd, m_buffer.data(), wanted, at) : readFile(fd, m_buffer.data(), wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Not the end of the file: what follows was never seen, and the caller must say so.
            m_report.readError = errno ? errno : EIO;
            return m_report;
        }
        if (got == 0) {
            if (left > 0) {
                // Cut short under the scan: the record it was in the middle of is torn, no record.
                m_report.catalogChanged = true;
                m_reader.discard();
            }
            break;
        }
        at += got;
        if (left >= 0)
            left -= got;
        m_report.bytesRead += got;
        scanBuffer(m_buffer.data(), m_buffer.data() + got);
        m_bufferOffset += got;
        // A read may hold no refresh point, or no record end at all.
        pulse(m_bufferOffset);
    }
    finish();
    return m_report;
}

bool RecordScanner::worthMapping(int fd, qint64 size) const
{
    // The test seams read; a catalog whose end is not known (a pipe) can only be read.
    if (m_options.readFunction || m_options.positionedReadFunction || m_options.mapMinBytes < 0 || size <= 0)
        return false;
    const qint64 least = m_options.mapMinBytes > 0 ? m_options.mapMinBytes : MapMinBytes;
    return size >= least && LocalFileSystem::holds(fd);
}

// The bytes [at, at + map's size) of the catalog, scanned in place in pieces of a read's size, so
// that the scan sees the same pieces, and gives the same calls, as reads would bring.
ScanReport RecordScanner::scanMapped(int fd, const MappedRange& map, qint64 at)
{
    m_map = &map;
    m_mapFd = fd;
    m_mapEnd = at + map.size();
    m_mapEndPosition = m_bufferOffset + map.size();
    const qint64 size = map.size();
    qint64 released = 0;
    for (qint64 done = 0; done < size && !stopped();) {
        const qint64 piece = qMin<qint64>(m_options.readSize, size - done);
        if (m_options.beforeMappedPiece)
            m_options.beforeMappedPiece(fd, at + done);
        m_piece = map.data() + done;
        m_report.bytesRead += piece;
        scanBuffer(m_piece, m_piece + piece);
        if (map.faulted()) {
            cutShort();
            break;
        }
        m_bufferOffset += piece;
        done += piece;
        if (done - released >= MapReleaseStep) {
            releaseMappedPages(map.data() + released, map.data() + done);
            released = done;
        }
        pulse(m_bufferOffset);
    }
    if (!m_cutShort)
        finish();
    m_map = nullptr;
    return m_report;
}

// A match of a mapped catalog, before the sink sees it: copied out of the map, then checked. A page
// the file lost since it was read faulted to zeros, which the flag tells. But the last page of a
// shrunk file keeps its place, its bytes past the new end reading as zeros without a fault: a torn
// record there runs on through zeros (no delimiter among them) to the map's end, where the next page
// would have faulted; such a record, the last one, or any where a zero byte ends records, is checked
// against the file's size when it holds a zero byte. False: the catalog was cut short.
bool RecordScanner::vouchForMatch(QByteArrayView* text, qint64 position)
{
    m_matchCopy.resize(text->size());
    if (!text->isEmpty())
        std::memcpy(m_matchCopy.data(), text->data(), size_t(text->size()));
    const bool mayEndInZeros = position >= m_mapEndPosition || m_options.lineDelimiter == 0;
    struct stat status;
    if (m_map->faulted() || (mayEndInZeros && m_matchCopy.contains('\0') &&
                             (::fstat(m_mapFd, &status) != 0 || status.st_size < m_mapEnd))) {
        cutShort();
        return false;
    }
    *text = QByteArrayView(m_matchCopy.constData(), m_matchCopy.size());
    return true;
}

// The catalog shrank under its map: the record being read is torn, and no record follows.
void RecordScanner::cutShort()
{
    m_cutShort = true;
    m_report.catalogChanged = true;
    m_reader.discard();
}

void RecordScanner::scanBuffer(const char* begin, const char* end)
{
    if (!m_blockMode) {
        readRecords(begin, end);
        return;
    }
    // The block search sees whole lines only: the line begun in the previous read, and the
    // unfinished one at the end of this read, go through the record reader.
    const char* p = begin;
    if (m_reader.midRecord()) {
        const char* lf = find(p, end, Lf);
        if (!lf) {
            readRecords(p, end);
            return;
        }
        readRecords(p, lf + 1);
        p = lf + 1;
    }
    if (const char* lastLf = p < end ? findLast(p, end, Lf) : nullptr; lastLf && !stopped()) {
        if (m_filterMode)
            sweepLines(p, lastLf + 1);
        else
            scanLines(p, lastLf + 1);
        p = lastLf + 1;
    }
    if (!stopped())
        readRecords(p, end);
}

void RecordScanner::scanLines(const char* begin, const char* end)
{
    // Spans end at the next refresh point so progress and abort come exactly where record-by-record
    // reading would bring them.
    const char* p = begin;
    while (p < end && !stopped()) {
        const qint64 wanted = m_options.refreshRate - m_report.recordCount % m_options.refreshRate;
        const ByteScan::LineSpan span = ByteScan::ScanLines(p, end, wanted, m_longLineChunks);
        // A line that is not UTF-8 is matched as its Windows-1252 text, which the block search does
        // not see: such runs are read record by record.
        if (span.plain && (!m_blockNeedsUtf8 || RecordText::isUtf8(QByteArrayView(p, span.end))))
            searchSpan(p, span.end, span.lines);
        else
            readRecords(p, span.end);
        p = span.end;
    }
}

void RecordScanner::searchSpan(const char* begin, const char* end, qint64 lines)
{
    const qint64 last = m_report.recordCount + lines;
    const QByteArrayView text(begin, end - begin);
    const char* counted = begin; // records before it are counted in m_report.recordCount
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype at = 0;
        const BlockSearch::Found found = m_blockSearch.find(text, from, &at);
        if (found == BlockSearch::Found::None || at >= text.size())
            break;
        if (found == BlockSearch::Found::LimitExceeded) {
            // The block search gave up: the record reader takes the rest of the span.
            m_report.recordCount += ByteScan::CountLines(counted, begin + from);
            readRecords(begin + from, end);
            return;
        }
        const char* hit = begin + at;
        const char* searchedFrom = begin + from;
        const char* previousLf = hit > searchedFrom ? findLast(searchedFrom, hit, Lf) : nullptr;
        const char* lineStart = previousLf ? previousLf + 1 : searchedFrom;
        const char* lineEnd = find(hit, end, Lf);
        Q_ASSERT(lineEnd);
        m_report.recordCount += ByteScan::CountLines(counted, lineStart);
        // A plain span holds CRs only right before an LF.
        const char* textEnd = lineEnd > lineStart && lineEnd[-1] == Cr ? lineEnd - 1 : lineEnd;
        const qsizetype length = textEnd - lineStart;
        record(QByteArrayView(lineStart, RecordReader::KeptLength(lineStart, length, m_reader.limit())),
               length > m_reader.limit(), positionOf(lineEnd + 1));
        if (stopped())
            return;
        counted = lineEnd + 1;
        from = counted - begin;
    }
    if (counted != end)
        reachCount(last, positionOf(end));
}

void RecordScanner::sweepLines(const char* begin, const char* end)
{
    const ByteScan::CandidateFilter& filter = m_prefilter.filter();
    if (!m_lineIndex.build(begin, end, m_longLineChunks, filter)) {
        // Some line needs the exact walk; such reads are rare (a lone CR, a Ctrl-Z, an over-long line).
        filterLines(begin, end);
        return;
    }
    // Every line here is plain: a candidate's line is its text, less a CR before the LF.
    const qsizetype size = end - begin;
    qsizetype counted = 0; // LFs before this offset are in m_report.recordCount
    qsizetype from = 0;
    while (!stopped()) {
        const qsizetype at = m_lineIndex.nextPair(from);
        if (at < 0)
            break;
        if (!filter.accept(filter.context, begin + at, begin, end)) {
            from = at + 1;
            continue;
        }
        const qsizetype lineStart = m_lineIndex.lineStart(at);
        const qsizetype lineEnd = m_lineIndex.lineEnd(at);
        const qsizetype textEnd = lineEnd > lineStart && begin[lineEnd - 1] == Cr ? lineEnd - 1 : lineEnd;
        const QByteArrayView text(begin + lineStart, textEnd - lineStart);
        const Prefilter::Verdict verdict = m_prefilter.lastVerdict() == Prefilter::Verdict::Match
                                               ? Prefilter::Verdict::Match
                                               : m_prefilter.decide(text);
        if (verdict == Prefilter::Verdict::None) {
            // Known not to match the filtered slot, so not the record: counted with the lines passed.
            from = lineEnd + 1;
            continue;
        }
        passLines(begin, counted, lineStart);
        if (stopped())
            return;
        record(text, false, positionOf(begin + lineEnd + 1),
               verdict == Prefilter::Verdict::Match ? m_prefilter.slot() : -1);
        counted = lineEnd + 1;
        from = counted;
    }
    passLines(begin, counted, size);
}

// Counts the lines of [from, to) of the swept run as read and not matching, with the refresh points
// among them exactly where record-by-record reading would bring them.
void RecordScanner::passLines(const char* begin, qsizetype from, qsizetype to)
{
    const qint64 rate = m_options.refreshRate;
    for (qint64 lines = m_lineIndex.count(from, to); lines > 0 && !stopped();) {
        const qint64 untilRefresh = rate - m_report.recordCount % rate;
        if (lines < untilRefresh) {
            m_report.recordCount += lines;
            return;
        }
        const qsizetype lf = m_lineIndex.nthLf(from, untilRefresh);
        reachCount(m_report.recordCount + untilRefresh, positionOf(begin + lf + 1));
        lines -= untilRefresh;
        from = lf + 1;
    }
}

void RecordScanner::filterLines(const char* begin, const char* end)
{
    using Kind = ByteScan::FilterStop::Kind;
    const char* p = begin;
    while (p < end && !stopped()) {
        // Each walk stops at the next refresh point at the latest, so progress and abort come exactly
        // where record-by-record reading would bring them.
        const qint64 wanted = m_options.refreshRate - m_report.recordCount % m_options.refreshRate;
        const ByteScan::FilterStop stop =
            ByteScan::FindCandidate(p, end, wanted, m_options.maxLineLength, m_prefilter.filter());
        switch (stop.kind) {
        case Kind::Counted:
            reachCount(m_report.recordCount + stop.lines, positionOf(stop.at));
            p = stop.at;
            break;
        case Kind::End:
            m_report.recordCount += stop.lines;
            p = end;
            break;
        case Kind::Irregular: {
            m_report.recordCount += stop.lines;
            const char* lineEnd = find(stop.at, end, Lf);
            readRecords(stop.at, lineEnd + 1);
            p = lineEnd + 1;
            break;
        }
        case Kind::Candidate:
            m_report.recordCount += stop.lines;
            p = testCandidateLine(stop.lineStart, stop.at, end);
            break;
        }
    }
}

// Tests the line of a candidate; returns where the next line starts.
const char* RecordScanner::testCandidateLine(const char* lineStart, const char* candidate, const char* end)
{
    const char* lineEnd = find(candidate, end, Lf);
    Q_ASSERT(lineEnd);
    // The walk only vouches for the lines it passed: this one is read in place only when it is plain.
    const char* textEnd = lineEnd > lineStart && lineEnd[-1] == Cr ? lineEnd - 1 : lineEnd;
    if (textEnd - lineStart < m_options.maxLineLength && !find(lineStart, textEnd, Cr) &&
        !find(lineStart, textEnd, CtrlZ)) {
        const int known = m_prefilter.lastVerdict() == Prefilter::Verdict::Match ? m_prefilter.slot() : -1;
        record(QByteArrayView(lineStart, textEnd - lineStart), false, positionOf(lineEnd + 1), known);
    } else {
        readRecords(lineStart, lineEnd + 1);
    }
    return lineEnd + 1;
}

void RecordScanner::readRecords(const char* begin, const char* end)
{
    if (stopped())
        return;
    m_reader.beginRegion(begin, end);
    RecordReader::Record next;
    while (!m_report.aborted && m_reader.next(&next))
        record(next.text, next.overLong, positionOf(next.next));
}

void RecordScanner::finish()
{
    // After the last delimiter the remaining bytes form a last record.
    RecordReader::Record last;
    if (!m_report.aborted && m_reader.finish(&last))
        record(last.text, last.overLong, m_bufferOffset);
}

void RecordScanner::record(QByteArrayView text, bool overLong, qint64 position, int knownSlot)
{
    const qint64 number = m_report.recordCount + 1;
    if (overLong)
        m_report.overLongLine = number;
    m_testPosition = position;
    const bool matched = matches(text, number, knownSlot);
    if (m_report.aborted)
        return; // during the test: the record counts as not read
    if (matched) {
        if (m_map && !vouchForMatch(&text, position))
            return;
        m_sink.match(text, number);
    }
    reachCount(number, position);
    // One record can take a long test (a long record, a synonym near the expression limits).
    pulse(position);
}

// knownSlot: a slot already known to match the text (its test is skipped), or -1.
bool RecordScanner::matches(QByteArrayView text, qint64 number, int knownSlot)
{
    // The expression library refuses a null subject even when it is empty.
    if (!text.data())
        text = QByteArrayView("", 0);
    bool asText = false; // text is the record's text, whatever its bytes were
    for (int i = 0; i < m_slotCount; ++i) {
        if (i == knownSlot)
            continue;
        if (!asText && m_textMatters[i]) {
            asText = true;
            text = RecordText::asUtf8(text, &m_decoded);
        }
        switch (m_slots[i]->match(text)) {
        case MatchOutcome::Match:
            continue;
        case MatchOutcome::NoMatch:
            return false;
        case MatchOutcome::Abandoned:
            return false;
        case MatchOutcome::LimitExceeded:
            if (m_report.untestableCount++ == 0)
                m_report.firstUntestableRecord = number;
            m_report.untestableBySynonyms = m_report.untestableBySynonyms || m_slots[i]->holdsSynonyms();
            return false;
        }
    }
    return true;
}

void RecordScanner::reachCount(qint64 count, qint64 position)
{
    m_report.recordCount = count;
    if (count % m_options.refreshRate != 0)
        return;
    // Records past a page the file lost are no records of it.
    if (m_map && m_map->faulted()) {
        cutShort();
        return;
    }
    if (!m_sink.refresh(count, position))
        m_report.aborted = true;
    m_lastPulse = coarseMilliseconds();
}

void RecordScanner::pulse(qint64 position)
{
    if (m_report.aborted)
        return;
    const qint64 now = coarseMilliseconds();
    if (now - m_lastPulse < m_options.pulseInterval)
        return;
    m_lastPulse = now;
    if (!m_sink.pulse(m_report.recordCount, position))
        m_report.aborted = true;
}
