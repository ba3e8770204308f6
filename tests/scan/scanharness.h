#pragma once

#include "catalogscan.h"
#include "filepath.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class RegularExpression;

// What one scan delivered: the sink's calls in order ("m 12 text" for a match of record 12,
// "r 2000" for a refresh) and the report.
struct ScanTrace
{
    QList<QByteArray> events;
    ScanReport report;

    QList<QByteArray> matchedRecords() const;
    QList<qint64> matchedNumbers() const;
};

// Runs one catalog content through every way the scan can read it: record by record and in whole
// blocks, with reads of one byte (every record split across reads), of a few bytes and of the
// normal size, in parts on several threads, and in place through a memory map (whole and in parts).
// All ways must give the same trace; the test fails otherwise.
class ScanHarness final
{
public:
    explicit ScanHarness(const QByteArray& content);

    // abortAtRefresh: the sink returns false from that refresh call (1 = the first), 0 = never.
    ScanTrace scanEveryWay(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                           int abortAtRefresh = 0) const;

    static ScanTrace scanFile(const QString& path, const ScanOptions& options,
                              const std::array<RegularExpression*, 3>& exprSlots, int abortAtRefresh = 0);
    // What scan delivers to a tracing sink (which aborts as abortAtRefresh says).
    static ScanTrace trace(const std::function<ScanReport(ScanSink&)>& scan, int abortAtRefresh = 0);
    // Fails the test when got differs from expected in the sink calls or the report (the bytes read
    // aside); where names the case in the warning.
    static void expectSame(const ScanTrace& got, const ScanTrace& expected, const QByteArray& where);

    // The catalog is written anew before every scan and the hook called with its path, for scans
    // that change it.
    void setBeforeEachScan(std::function<void(const QString& path)> hook)
    {
        m_beforeEachScan = std::move(hook);
    }

private:
    QByteArray m_content;
    std::function<void(const QString& path)> m_beforeEachScan;
};

// One catalog of a list: its content; or a folder in its place (it cannot be opened); or a file whose
// reads fail (EIO) from byte failAt on; or one written to (its time moved on) by the read that passes
// byte touchAt.
struct ListEntry
{
    QByteArray content;
    bool unopenable = false;
    qint64 failAt = -1;
    qint64 touchAt = -1;
};

// Runs a list of catalogs through every way a search reads them (MultiScan): one after another on
// one thread, record by record (the reference); and read ahead on 2, 3 and 4 threads, with reads of
// a few bytes and of the normal size, with and without the larger catalogs split, mapped (when no
// catalog's reads are to go wrong), and with the readers held up so that the calling thread passes
// them. Every way must give
// the same calls, in list order: "x 3" for catalog 3 that did not open, "b 3" for its begin, its
// matches and refreshes as in ScanTrace, and "e 3 <report>" for its end. abortAtRefresh counts the
// refreshes of the whole run; stopAfter: the client ends the run after that catalog's end (-1 never).
class ListHarness final
{
public:
    explicit ListHarness(QList<ListEntry> entries);
    ~ListHarness();

    ScanTrace scanEveryWay(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                           int abortAtRefresh = 0, int stopAfter = -1) const;
    // One way: as the search does with options.
    ScanTrace scan(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                   int abortAtRefresh = 0, int stopAfter = -1) const;

private:
    // readSeams: the reads go through the harness's own read functions (which make a catalog's reads
    // fail or touch it), else the scan reads the files as a search does, mapped where it maps.
    ScanTrace scanWith(const ScanOptions& options, const std::array<RegularExpression*, 3>& exprSlots,
                       int abortAtRefresh, int stopAfter, bool readSeams) const;

    QList<ListEntry> m_entries;
    QList<FilePath> m_paths;
    QString m_folder;
};

// The three slots for keywords as the keyword panel builds them: the same as typing them in the boxes
// (case on or off for each, joins AND unless orJoin).
class KeywordSlots final
{
public:
    KeywordSlots(const std::array<QString, 3>& keywords, const std::array<bool, 3>& matchCase = {},
                 const std::array<bool, 2>& orJoin = {}, const QByteArray& synonymsOfFirst = {});
    ~KeywordSlots();
    KeywordSlots(const KeywordSlots&) = delete;
    KeywordSlots& operator=(const KeywordSlots&) = delete;

    bool ok() const { return m_ok; }
    const std::array<RegularExpression*, 3>& slots() const { return m_slots; }

private:
    std::array<RegularExpression*, 3> m_slots;
    bool m_ok = false;
};
