#include "scanharness.h"

#include "bytescan.h"
#include "expressionbuilder.h"
#include "regularexpression.h"
#include "scansink.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

class TraceSink final : public ScanSink
{
public:
    TraceSink(ScanTrace& trace, int abortAtRefresh) : m_trace(trace), m_abortAt(abortAtRefresh) {}

    void match(QByteArrayView record, qint64 recordNumber) override
    {
        m_trace.events.append("m " + QByteArray::number(recordNumber) + ' ' + record.toByteArray());
    }
    bool refresh(qint64 recordCount, qint64) override
    {
        m_trace.events.append("r " + QByteArray::number(recordCount));
        return ++m_refreshes != m_abortAt;
    }

private:
    ScanTrace& m_trace;
    int m_abortAt;
    int m_refreshes = 0;
};

bool sameReport(const ScanReport& a, const ScanReport& b)
{
    return a.recordCount == b.recordCount && a.aborted == b.aborted && a.overLongLine == b.overLongLine &&
           a.untestableCount == b.untestableCount && a.firstUntestableRecord == b.firstUntestableRecord &&
           a.readError == b.readError && a.catalogChanged == b.catalogChanged;
}

QByteArray describe(const ScanReport& r)
{
    return QByteArray("records ") + QByteArray::number(r.recordCount) + " aborted " +
           QByteArray::number(r.aborted) + " overLong " + QByteArray::number(r.overLongLine) +
           " untestable " + QByteArray::number(r.untestableCount) + " first " +
           QByteArray::number(r.firstUntestableRecord) + " read error " + QByteArray::number(r.readError) +
           " changed " + QByteArray::number(r.catalogChanged);
}

} // namespace

QList<QByteArray> ScanTrace::matchedRecords() const
{
    QList<QByteArray> records;
    for (const QByteArray& event : events) {
        if (event.startsWith("m "))
            records.append(event.mid(event.indexOf(' ', 2) + 1));
    }
    return records;
}

QList<qint64> ScanTrace::matchedNumbers() const
{
    QList<qint64> numbers;
    for (const QByteArray& event : events) {
        if (event.startsWith("m "))
            numbers.append(event.mid(2, event.indexOf(' ', 2) - 2).toLongLong());
    }
    return numbers;
}

ScanHarness::ScanHarness(const QByteArray& content) : m_content(content) {}

ScanTrace ScanHarness::scanFile(const QString& path, const ScanOptions& options,
                                const std::array<RegularExpression*, 3>& exprSlots, int abortAtRefresh)
{
    ScanTrace trace;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) {
        QTest::qFail("cannot open the scan fixture", __FILE__, __LINE__);
        return trace;
    }
    TraceSink sink(trace, abortAtRefresh);
    trace.report = ScanCatalog(fd, options, exprSlots, sink);
    ::close(fd);
    return trace;
}

ScanTrace ScanHarness::scanEveryWay(const ScanOptions& options,
                                    const std::array<RegularExpression*, 3>& exprSlots,
                                    int abortAtRefresh) const
{
    QTemporaryFile file;
    if (!file.open() || file.write(m_content) != m_content.size() || !file.flush()) {
        QTest::qFail("cannot write the scan fixture", __FILE__, __LINE__);
        return {};
    }
    const auto prepare = [&] {
        if (!m_beforeEachScan)
            return;
        if (!file.resize(0) || !file.seek(0) || file.write(m_content) != m_content.size() || !file.flush())
            QTest::qFail("cannot write the scan fixture again", __FILE__, __LINE__);
        m_beforeEachScan(file.fileName());
    };
    // The plainest way is the reference: record by record, normal reads.
    ScanOptions reference = options;
    reference.blockSearch = false;
    reference.threads = 1;
    prepare();
    const ScanTrace expected = scanFile(file.fileName(), reference, exprSlots, abortAtRefresh);
    // Record by record; the block search; the prefilter's byte passes in every build this processor
    // runs (the best one, AVX2 when a better one exists, and the portable one).
    enum class Way
    {
        Record,
        Block,
        Prefilter,
        Avx2Prefilter,
        PortablePrefilter,
        Split // the file cut into three parts scanned on threads of their own
    };
    for (const Way kind :
         {Way::Record, Way::Block, Way::Prefilter, Way::Avx2Prefilter, Way::PortablePrefilter, Way::Split}) {
        if (kind == Way::Avx2Prefilter && ByteScan::CurrentLevel() != ByteScan::Level::Avx512)
            continue;
        for (const qsizetype readSize : {qsizetype(1), qsizetype(7), qsizetype(4093), qsizetype(1) << 20}) {
            // Byte-sized reads of a large fixture would only make the test slow.
            if (readSize < 64 && m_content.size() > 256 * 1024)
                continue;
            ScanOptions way = options;
            way.blockSearch = kind != Way::Record;
            way.prefilter = kind >= Way::Prefilter;
            way.readSize = readSize;
            way.threads = kind == Way::Split ? 3 : 1;
            way.splitMinBytes = 1;
            ByteScan::LimitLevel(kind == Way::PortablePrefilter ? ByteScan::Level::Portable
                                 : kind == Way::Avx2Prefilter   ? ByteScan::Level::Avx2
                                                                : ByteScan::Level::Avx512);
            prepare();
            const ScanTrace got = scanFile(file.fileName(), way, exprSlots, abortAtRefresh);
            ByteScan::LimitLevel(ByteScan::Level::Avx512);
            static constexpr const char* Names[] = {"record",         "block",   "prefilter", "AVX2 prefilter",
                                                    "portable prefilter", "split"};
            const QByteArray where =
                QByteArray(Names[int(kind)]) + " search, reads of " + QByteArray::number(readSize);
            if (got.events != expected.events) {
                qWarning("%s: events differ\n got: %s\nwant: %s", where.constData(),
                         got.events.join(" | ").left(2000).constData(),
                         expected.events.join(" | ").left(2000).constData());
                QTest::qFail("scan ways disagree on the sink calls", __FILE__, __LINE__);
            }
            if (!sameReport(got.report, expected.report)) {
                qWarning("%s: %s, want %s", where.constData(), describe(got.report).constData(),
                         describe(expected.report).constData());
                QTest::qFail("scan ways disagree on the report", __FILE__, __LINE__);
            }
            if (got.report.bytesRead != expected.report.bytesRead && !expected.report.aborted &&
                !m_content.contains('\x1a'))
                QTest::qFail("scan ways disagree on the bytes read", __FILE__, __LINE__);
        }
    }
    return expected;
}

KeywordSlots::KeywordSlots(const std::array<QString, 3>& keywords, const std::array<bool, 3>& matchCase,
                           const std::array<bool, 2>& orJoin, const QByteArray& synonymsOfFirst)
    : m_slots{new RegularExpression, new RegularExpression, new RegularExpression}
{
    const auto expand = [&](int box, QByteArray& expression) {
        if (box == 0 && !synonymsOfFirst.isEmpty())
            expression += '|' + synonymsOfFirst;
    };
    m_ok = ExpressionBuilder::build(keywords, matchCase, orJoin, m_slots, expand).ok;
}

KeywordSlots::~KeywordSlots()
{
    for (RegularExpression* slot : m_slots)
        delete slot;
}
