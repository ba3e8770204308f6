// Opens the print preview of a million result rows as File > Print Settings... > Preview does:
// lays the grid out on A4 (with and without wrapping long records), builds the preview and paints
// its first page. Reports each step's time; none may grow with the square of the row count, so
// the run is repeated at a quarter of the rows for comparison.

#include "gridprinter.h"
#include "printpreviewdialog.h"
#include "recordlist.h"
#include "resultsmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPixmap>

#include <cstdio>
#include <ctime>

namespace {

// Records of 60..140 bytes of words, as a price list's lines are: many need two printed lines.
RecordList makeRecords(int count)
{
    RecordList records;
    quint64 state = 0x9e3779b97f4a7c15ull;
    QByteArray line;
    for (int i = 0; i < count; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        line.resize(60 + int((state >> 33) % 81));
        for (qsizetype j = 0; j < line.size(); ++j) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            const auto byte = quint8(state >> 56);
            line[j] = byte % 7 == 0 ? ' ' : char(0x21 + byte % 0x5e);
        }
        records.add(line);
    }
    return records;
}

void run(int rows, bool wrap)
{
    const RecordList records = makeRecords(rows);
    ResultsModel model;
    model.fill(ResultsModel::CatalogColumn, 0, records, QStringLiteral("catalog.txt"));
    model.fill(ResultsModel::RecordColumn, 0, records, QString());
    model.renumber();

    PrintOptions options;
    options.wrapRecords = wrap;
    options.pageNumberPosition = PagePosition::BottomRight;
    const QList<PrintColumn> columns{{0, 56}, {1, 140}, {2, 512}};

    // Wall time, and processor time too: on a busy machine the wall clock says little.
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    GridPrinter pages(model, options, columns, 96);
    pages.layOut(QPageSize(QPageSize::A4).sizePoints());
    const qint64 layout = timer.restart();
    const long long layoutCpu = (std::clock() - cpuStart) * 1000LL / CLOCKS_PER_SEC;
    PrintPreviewDialog preview(pages, {});
    preview.resize(620, 760);
    const QPixmap shot = preview.grab(); // paints the first page
    const qint64 shown = timer.restart();
    preview.setCurrentPage(pages.pageCount() - 1);
    const QPixmap last = preview.grab();
    const qint64 lastPage = timer.elapsed();
    std::printf("%9d rows, wrap %-3s: %7d pages; layout %5lld ms (CPU %5lld ms), preview with page 1 %4lld "
                "ms, last page %4lld ms"
                " (%d pages painted)\n",
                rows, wrap ? "on" : "off", pages.pageCount(), static_cast<long long>(layout), layoutCpu,
                static_cast<long long>(shown), static_cast<long long>(lastPage), preview.pagesPainted());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    for (bool wrap : {false, true}) {
        run(250'000, wrap);
        run(1'000'000, wrap);
    }
    return 0;
}
