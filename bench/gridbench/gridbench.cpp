// The results grid at scale, in the real main window (offscreen).
//   tolvane-bench-grid search CATALOG   a search whose keyword ("*") matches every record: rows,
//                                       time; run it under /usr/bin/time -v for the peak memory
//   tolvane-bench-grid searchlist KEYWORD RUNS CATALOG...
//                                       the window's search over a list of catalogs, RUNS times:
//                                       the median wall time, as bench/small.sh prints its races
//   tolvane-bench-grid commands         on one million rows: Select All + Copy, Delete of half
//   tolvane-bench-grid paint            painting 1,000 rows deep in a million, with and without the
//                                       matches highlighted; the F3 walk over the million rows
#include "catalogmanager.h"
#include "keywordpanel.h"
#include "matchhighlighter.h"
#include "recordlist.h"
#include "results.h"
#include "resultsgrid.h"
#include "resultsmodel.h"
#include "silentdialogs.h"
#include "tformmain.h"
#include "tkeyword.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>

#include <vector>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Processor time of this process, in ms: on a shared machine the wall time also counts the waits.
long long cpuMs()
{
    return static_cast<long long>(std::clock()) * 1000 / CLOCKS_PER_SEC;
}

// The Search button, and the window's events handled until the run (on a thread of its own) has
// filled the grid.
void searchAndWait(TFormMain& form)
{
    form.cmdSearchClick();
    while (CatalogManager::instance().isRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int search(TFormMain& form, const QString& catalog)
{
    CatalogManager::instance().addCatalog(catalog, true);
    form.frameKeywords->comboKeyword1->lineEdit()->setText(QStringLiteral("*"));
    QElapsedTimer timer;
    timer.start();
    const long long cpu = cpuMs();
    searchAndWait(form);
    std::printf("search CPU: %lld ms\n", cpuMs() - cpu);
    std::printf("rows: %d\nmatched record bytes: %lld\nsearch time: %lld ms\n", Results::rowCount() - 1,
                static_cast<long long>(CatalogManager::instance().masterResults().getLines().recordBytes()),
                static_cast<long long>(timer.elapsed()));
    return Results::rowCount() > 1 ? 0 : 1;
}

int searchList(TFormMain& form, const QString& keyword, int runs, const QStringList& catalogs)
{
    for (const QString& catalog : catalogs)
        CatalogManager::instance().addCatalog(catalog, true);
    form.frameKeywords->comboKeyword1->lineEdit()->setText(keyword);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        searchAndWait(form);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("%-34s %9.2f   (%d rows, %lld catalogs, median of %d)\n",
                qPrintable(QStringLiteral("window search -k ") + keyword), median, Results::rowCount() - 1,
                static_cast<long long>(catalogs.size()), runs);
    return Results::rowCount() > 1 ? 0 : 1;
}

constexpr int Rows = 1'000'000;

RecordList benchRecords()
{
    RecordList records;
    QByteArray line;
    for (int i = 0; i < Rows; ++i) {
        line = "AB-" + QByteArray::number(i) +
               " stainless kettle 1.7 l, brushed steel, www.example.com 12.50 EUR";
        records.add(line);
    }
    return records;
}

int commands()
{
    const RecordList records = benchRecords();
    QElapsedTimer timer;
    timer.start();
    long long cpu = cpuMs();
    Results::fillColumn(records, 1, 1, QStringLiteral("catalog.txt"));
    Results::fillColumn(records, 2, 1, QString());
    Results::renumber();
    std::printf("fill of %d rows: %lld ms wall, %lld ms CPU\n", Rows, static_cast<long long>(timer.elapsed()),
                cpuMs() - cpu);

    timer.restart();
    cpu = cpuMs();
    Results::selectAll();
    std::printf("  Select All alone: %lld ms CPU\n", cpuMs() - cpu);
    Results::copySelectionToClipboard();
    const qsizetype copied =
        QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")).size();
    std::printf("Select All + Copy: %lld ms wall, %lld ms CPU (%lld bytes of text)\n",
                static_cast<long long>(timer.elapsed()), cpuMs() - cpu, static_cast<long long>(copied));

    timer.restart();
    cpu = cpuMs();
    Results::selectRow(Rows / 4);
    QItemSelection half(Results::model()->index(Rows / 4 - 1, 0),
                        Results::model()->index(Rows / 4 * 3 - 2, 2));
    Results::grid()->selectionModel()->select(half, QItemSelectionModel::ClearAndSelect);
    Results::deleteSelected();
    std::printf("Delete of half the rows: %lld ms wall, %lld ms CPU (%d rows left)\n",
                static_cast<long long>(timer.elapsed()), cpuMs() - cpu, Results::rowCount() - 1);
    return Results::rowCount() - 1 == Rows / 2 ? 0 : 1;
}

int paint()
{
    const RecordList records = benchRecords();
    Results::fillColumn(records, 1, 1, QStringLiteral("catalog.txt"));
    Results::fillColumn(records, 2, 1, QString());
    Results::renumber();

    // A grid of its own over the same rows, tall enough to show 1,000 of them at once.
    constexpr int Shown = 1000;
    ResultsGrid grid;
    grid.setModel(Results::model());
    grid.setColumnWidth(0, 70);
    grid.setColumnWidth(1, 100);
    grid.resize(900, Shown * grid.verticalHeader()->defaultSectionSize() + grid.horizontalHeader()->height());
    grid.show();
    grid.scrollTo(Results::model()->index(Rows / 2, 0), QAbstractItemView::PositionAtTop);
    const auto paintCpu = [&grid] {
        constexpr int Repeats = 5;
        const long long cpu = cpuMs();
        for (int i = 0; i < Repeats; ++i)
            grid.viewport()->grab();
        return (cpuMs() - cpu) / Repeats;
    };
    paintCpu(); // fonts and glyphs cached before the first measure
    const long long plain = paintCpu();
    // "kettle" OR "br*shed", kettle with a synonym: every row holds all three.
    KeywordSnapshot keywords;
    keywords.keywords = {QStringLiteral("kettle"), QStringLiteral("br*shed"), QString()};
    keywords.andJoin = {false, true};
    auto highlighter = std::make_shared<const MatchHighlighter>(keywords, SynonymTable{{"kettle", "steel"}});
    grid.setHighlighter(highlighter);
    const long long marked = paintCpu();
    std::printf("paint of %d rows: %lld ms CPU plain, %lld ms CPU with the matches highlighted\n", Shown,
                plain, marked);

    // F3 from the first row when only the last row holds the first keyword: the walk reads them all.
    KeywordSnapshot last;
    last.keywords[0] = QStringLiteral("AB-%1 ").arg(Rows - 1);
    Results::setHighlighter(std::make_shared<const MatchHighlighter>(last, SynonymTable{}));
    Results::selectRow(1);
    const long long cpu = cpuMs();
    const int found = Results::findMatchRow(true);
    std::printf("Next Match over %d rows: %lld ms CPU\n", Rows, cpuMs() - cpu);
    return found == Rows ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    DialogService::install(std::make_unique<SilentDialogs>());
    TFormMain form;
    form.show();
    if (argc == 3 && std::strcmp(argv[1], "search") == 0)
        return search(form, QString::fromLocal8Bit(argv[2]));
    if (argc >= 5 && std::strcmp(argv[1], "searchlist") == 0) {
        QStringList catalogs;
        for (int i = 4; i < argc; ++i)
            catalogs << QString::fromLocal8Bit(argv[i]);
        return searchList(form, QString::fromLocal8Bit(argv[2]), std::max(1, std::atoi(argv[3])), catalogs);
    }
    if (argc == 2 && std::strcmp(argv[1], "commands") == 0)
        return commands();
    if (argc == 2 && std::strcmp(argv[1], "paint") == 0)
        return paint();
    std::fprintf(stderr, "usage: tolvane-bench-grid search CATALOG | searchlist KEYWORD RUNS CATALOG... | "
                         "commands | paint\n");
    return 2;
}
