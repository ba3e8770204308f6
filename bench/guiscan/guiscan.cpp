// Times the window's scan (the search run's sink that keeps the rows, with a shown progress bar,
// under whatever platform QT_QPA_PLATFORM names; run.sh uses offscreen) against the headless scan of
// the same file in the same process: ScanCatalog with a sink that only counts, and ScanCatalog with a
// sink that keeps the matches as the catalog does (so the cost of the progress and the events is
// told apart from the cost of keeping a result list). Runs alternate; medians are printed.
// Usage: tolvane-bench-guiscan CATALOG [RUNS]
#include "catalog.h"
#include "catalogrowssink.h"
#include "catalogscan.h"
#include "keywordmanager.h"
#include "regularexpression.h"
#include "results.h"
#include "scansink.h"
#include "silentdialogs.h"
#include "tkeyword.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

class CountingSink final : public ScanSink
{
public:
    void match(QByteArrayView, qint64) override { ++matches; }
    bool refresh(qint64, qint64) override { return true; }
    qint64 matches = 0;
};

// Keeps what the window's scan keeps: each match and the line it was found at.
class KeepingSink final : public ScanSink
{
public:
    void match(QByteArrayView record, qint64 recordNumber) override
    {
        results.add(record);
        lineNumbers.push_back(recordNumber);
    }
    bool refresh(qint64, qint64) override { return true; }
    Results results{QStringLiteral("bench")};
    std::deque<qint64> lineNumbers;
};

// The keyword panel the catalog's scan reads its expressions from.
struct Panel
{
    QWidget window;
    std::array<TKeyword*, 3> boxes{};
    std::array<QCheckBox*, 3> matchCase{};
    std::array<RegularExpression, 3> expressions;
    QProgressBar* bar = nullptr;

    Panel()
    {
        auto* layout = new QVBoxLayout(&window);
        KeywordControls controls;
        for (int i = 0; i < 3; ++i) {
            boxes[i] = new TKeyword(&window);
            matchCase[i] = new QCheckBox(&window);
            auto* synonyms = new QPushButton(&window);
            synonyms->hide();
            controls.keywordBoxes[i] = boxes[i];
            controls.matchCaseBoxes[i] = matchCase[i];
            controls.synonymsButtons[i] = synonyms;
            controls.expressionSlots[i] = &expressions[i];
            layout->addWidget(boxes[i]);
        }
        for (int j = 0; j < 2; ++j) {
            auto* join = new QWidget(&window);
            auto* andButton = new QRadioButton(join);
            auto* orButton = new QRadioButton(join);
            andButton->setChecked(true);
            controls.andButtons[j] = andButton;
            controls.orButtons[j] = orButton;
        }
        KeywordManager::bindControls(controls);
        KeywordManager::synonyms().clear();
        bar = new QProgressBar(&window);
        layout->addWidget(bar);
        window.resize(600, 200);
        window.show();
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Sink> double timeHeadless(const QString& path, Sink& sink)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ScanOptions options;
    options.maxLineLength = Catalog::maxLineLength();
    options.refreshRate = Catalog::refreshRate();
    options.lineDelimiter = Catalog::lineDelimiter();
    QElapsedTimer timer;
    timer.start();
    ScanCatalog(fd, options, KeywordManager::controls().expressionSlots, sink);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    ::close(fd);
    return seconds;
}

// The window's scan: its sink keeps the rows and moves the progress bar now and then.
double timeWindow(const QString& path, QProgressBar* bar, qint64* records)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    RecordList rows;
    std::deque<qint64> lines;
    const qint64 size = QFileInfo(path).size();
    bar->setMaximum(int(std::min<qint64>(size, INT_MAX)));
    CatalogRowsSink sink(rows, lines,
                         [bar](qint64 position) { bar->setValue(int(std::min<qint64>(position, INT_MAX))); });
    QElapsedTimer timer;
    timer.start();
    *records =
        ScanCatalog(fd, Catalog::scanOptions(), KeywordManager::controls().expressionSlots, sink).recordCount;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    ::close(fd);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolvane-bench-guiscan CATALOG [RUNS]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    DialogService::install(std::make_unique<SilentDialogs>());
    Panel panel;
    QApplication::processEvents();

    struct Case
    {
        const char* name;
        bool matchCase;
    };
    const Case cases[] = {{"1 literal, match case", true}, {"2 literal, any case", false}};
    std::printf("%-24s %-9s %-9s %-9s %-12s %s\n", "case (median s)", "window", "counting", "keeping",
                "window/count", "window/keeping");
    bool within = true;
    bool withinKeeping = true;
    for (const Case& c : cases) {
        panel.boxes[0]->setEditText(QStringLiteral("kettle"));
        panel.matchCase[0]->setChecked(c.matchCase);
        KeywordManager::buildExpressions();
        std::vector<double> window, counting, keeping;
        qint64 windowRecords = 0;
        // Each run takes the three in another order, so none always gets the freshest heap.
        for (int run = 0; run < runs; ++run) {
            for (int step = 0; step < 3; ++step) {
                switch ((run + step) % 3) {
                case 0: {
                    window.push_back(timeWindow(path, panel.bar, &windowRecords));
                    break;
                }
                case 1: {
                    CountingSink countingSink;
                    counting.push_back(timeHeadless(path, countingSink));
                    break;
                }
                default: {
                    KeepingSink keepingSink;
                    keeping.push_back(timeHeadless(path, keepingSink));
                    break;
                }
                }
            }
        }
        const double w = median(window), n = median(counting), k = median(keeping);
        std::printf("%-24s %-9.3f %-9.3f %-9.3f %-12.3f %.3f  (%lld records)\n", c.name, w, n, k, w / n,
                    w / k, static_cast<long long>(windowRecords));
        within = within && w / n <= 1.10;
        withinKeeping = withinKeeping && w / k <= 1.10;
    }
    std::printf("window path within 10%% of the counting headless scan: %s; of the one keeping the same "
                "results: %s\n",
                within ? "yes" : "NO", withinKeeping ? "yes" : "NO");
    return within ? 0 : 1;
}
