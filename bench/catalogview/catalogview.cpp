// Show in Catalog at scale: opening a catalog at its last line with the viewer's line index (the pass
// that counts its lines, then the window of lines around the last one), and what the results store
// keeps for each row besides the record's bytes, the line number included.
//   tolvane-bench-catalogview CATALOG
#include "cataloglineindex.h"
#include "catalogscan.h"
#include "recordlist.h"
#include "resultsmodel.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace {

long long cpuMs()
{
    return static_cast<long long>(std::clock()) * 1000 / CLOCKS_PER_SEC;
}

int openAtLastLine(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) {
        std::perror("open");
        return 1;
    }
    const CatalogStamp stamp = CatalogStamp::ofOpenFile(path, fd, ScanOptions());
    ::close(fd);
    CatalogLineIndex::clearCache();

    QElapsedTimer timer;
    timer.start();
    long long cpu = cpuMs();
    const CatalogLineIndex index(stamp);
    if (index.status() != CatalogLineIndex::Status::Ready) {
        std::fprintf(stderr, "cannot index %s\n", qPrintable(path));
        return 1;
    }
    const qint64 indexed = timer.nsecsElapsed();
    const CatalogLineIndex::Window window = index.window(index.lineCount(), 2000, 2000);
    const qint64 total = timer.nsecsElapsed();
    cpu = cpuMs() - cpu;
    std::printf("open at the last line (line %lld, %lld bytes): %.0f ms wall (%.0f ms line count, "
                "%.1f ms window of %zu lines), %lld ms CPU\n",
                static_cast<long long>(index.lineCount()), static_cast<long long>(stamp.size), total / 1e6,
                indexed / 1e6, (total - indexed) / 1e6, window.lines.size(), cpu);

    // A second opening of the same catalog finds its index kept.
    timer.restart();
    const CatalogLineIndex again(stamp);
    const CatalogLineIndex::Window windowAgain = again.window(again.lineCount() / 2, 2000, 2000);
    std::printf("open again in the middle (index kept): %.1f ms wall, %zu lines\n",
                timer.nsecsElapsed() / 1e6, windowAgain.lines.size());
    return window.lines.empty() ? 1 : 0;
}

void bytesPerRow()
{
    constexpr int Rows = 1'000'000;
    RecordList records;
    std::deque<qint64> lines;
    for (int i = 0; i < Rows; ++i) {
        records.add("AB-" + QByteArray::number(i) + " stainless kettle 1.7 l, brushed steel 12.50 EUR");
        lines.push_back(qint64(i) * 3 + 1);
    }
    CatalogStamp stamp;
    stamp.path = QStringLiteral("catalog.txt");
    stamp.size = 1;
    ResultsModel model;
    model.fill(ResultsModel::CatalogColumn, 0, records, QStringLiteral("catalog.txt"));
    model.fill(ResultsModel::RecordColumn, 0, records, QString());
    model.setOrigins(0, lines, stamp);
    model.renumber();
    const double perRow = double(model.bytesUsed() - records.recordBytes()) / Rows;
    std::printf("results store: %.1f bytes a row besides the record's bytes, of which 8 "
                "hold its line number and catalog\n",
                perRow);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tolvane-bench-catalogview CATALOG\n");
        return 2;
    }
    const int status = openAtLastLine(QString::fromLocal8Bit(argv[1]));
    bytesPerRow();
    return status;
}
