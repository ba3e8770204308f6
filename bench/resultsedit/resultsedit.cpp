// Replace All and a percentage price change over a million result rows (or the count given), through the same
// calls the window makes (the grid bound to a table view, the Change Prices dialog's own run with its status
// texts), the undo and redo of that change, and Copy of every row, with the time each takes and the peak
// memory it adds. Run it with QT_QPA_PLATFORM=offscreen.

#include "recordlist.h"
#include "results.h"
#include "resultsfind.h"
#include "tformchangeprices.h"
#include "ui_tformchangeprices.h"
#include "widgetcommon.h"
#include "widgetdialogservice.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QStatusBar>
#include <QTableView>
#include <QUndoStack>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// The process's peak resident memory since the last reset, in MiB; the reset starts a new peak
// from what is resident now.
void resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

long long memoryMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() / 1024;
    }
    return -1;
}

// Catalog-like records: a product, a few words, a price with thousands now and then.
RecordList makeRecords(int rowCount)
{
    static const char* const products[] = {"Kettle", "Teapot", "Sofa", "Lamp", "Mug", "Toaster", "Chair"};
    static const char* const materials[] = {"steel", "glass", "oak", "linen", "copper"};
    RecordList records;
    quint64 state = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < rowCount; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const quint64 cents = (state >> 20) % 500'000;
        const QByteArray record =
            QByteArray(products[(state >> 40) % 7]) + ", " + materials[(state >> 50) % 5] + " finish, item " +
            QByteArray::number(i) + " $" +
            QLocale(QLocale::English, QLocale::UnitedStates).toString(double(cents) / 100, 'f', 2).toUtf8() +
            " each";
        records.add(record);
    }
    return records;
}

void fill(const RecordList& records)
{
    Results::clearGrid();
    Results::fillColumn(records, 1, 1, QStringLiteral("catalog.txt"));
    Results::fillColumn(records, 2, 1, QString());
    Results::renumber();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DialogService::install(std::make_unique<WidgetDialogService>());
    QTableView grid;
    Results::bindControls(&grid, nullptr, nullptr, nullptr, nullptr);
    QStatusBar statusBar;
    SetStatusBar(&statusBar);
    // The row count may be given, to see the times grow in step with the rows.
    const int rowCount = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const RecordList records = makeRecords(rowCount);
    QElapsedTimer timer;
    // Wall time, and the processor time of this process (the machine may be busy with others).
    std::clock_t cpu = 0;
    const auto cpuMs = [&cpu] {
        return static_cast<long long>((std::clock() - cpu) * 1000 / CLOCKS_PER_SEC);
    };

    fill(records);
    grid.show();
    timer.start();
    cpu = std::clock();
    ResultsFind::replace(
        {QStringLiteral("steel"), QStringLiteral("stainless steel"), true, FindRequest::Button::ReplaceAll});
    const qint64 replaceCase = timer.elapsed();
    const long long replaceCaseCpu = cpuMs();
    timer.start();
    cpu = std::clock();
    ResultsFind::replace(
        {QStringLiteral("FINISH"), QStringLiteral("look"), false, FindRequest::Button::ReplaceAll});
    const qint64 replaceAnyCase = timer.elapsed();
    const long long replaceAnyCaseCpu = cpuMs();
    const QString replaced = Results::cell(2, 1);

    fill(records);
    TFormChangePrices dialog;
    dialog.ui()->txtAmount->setText(QStringLiteral("104"));
    timer.start();
    cpu = std::clock();
    dialog.ChangePrices();
    const qint64 percentage = timer.elapsed();
    const long long percentageCpu = cpuMs();
    const QString changed = Results::cell(2, 1);

    // Each phase: wall and processor time, the resident memory before it and the peak during it.
    struct Phase
    {
        const char* name;
        qint64 wall;
        long long cpu;
        long long residentBefore;
        long long peak;
    };
    std::vector<Phase> phases;
    const auto measure = [&](const char* name, const std::function<void()>& work) {
        const long long before = memoryMiB("VmRSS:");
        resetPeakMemory();
        timer.start();
        cpu = std::clock();
        work();
        phases.push_back({name, timer.elapsed(), cpuMs(), before, memoryMiB("VmHWM:")});
    };
    QUndoStack* steps = Results::undoStack();
    measure("Undo Change Prices", [steps] { steps->undo(); });
    const bool undoneExactly = Results::cell(2, 1) == QString::fromUtf8(records.at(0));
    measure("Redo Change Prices", [steps] { steps->redo(); });
    const bool redoneExactly = Results::cell(2, 1) == changed;
    Results::selectAll();
    measure("Copy of every row", [] { Results::copySelectionToClipboard(); });
    qsizetype pasted = 0;
    measure("Paste (the text asked for)", [&pasted] {
        pasted = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")).size();
    });

    std::printf("rows: %d\n", Results::rowCount() - 1);
    std::printf("                                          wall ms  CPU ms\n");
    std::printf("Replace All, match case (every 5th row): %7lld %7lld\n", static_cast<long long>(replaceCase),
                replaceCaseCpu);
    std::printf("Replace All, any case (every row):       %7lld %7lld\n",
                static_cast<long long>(replaceAnyCase), replaceAnyCaseCpu);
    std::printf("Change Prices, 104%% (every row):         %7lld %7lld\n", static_cast<long long>(percentage),
                percentageCpu);
    std::printf("\n                                 wall ms  CPU ms  resident MiB before  peak MiB\n");
    for (const Phase& phase : phases)
        std::printf("%-30s %8lld %7lld %20lld %9lld\n", phase.name, static_cast<long long>(phase.wall),
                    phase.cpu, phase.residentBefore, phase.peak);
    std::printf("undo restored the first row: %s, redo changed it again: %s, text pasted: %lld bytes\n",
                undoneExactly ? "yes" : "NO", redoneExactly ? "yes" : "NO", static_cast<long long>(pasted));
    std::printf("first row replaced: %s\nfirst row repriced: %s\n  was: %s\n", qPrintable(replaced),
                qPrintable(changed), records.at(0).toByteArray().constData());
    return 0;
}
