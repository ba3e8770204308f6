// Replace All and a percentage price change over a million result rows (or the count given), through the same calls
// the window makes (the grid bound to a table view, the Change Prices dialog's own run with its
// status texts), and the time each takes. Run it with QT_QPA_PLATFORM=offscreen.

#include "recordlist.h"
#include "results.h"
#include "resultsfind.h"
#include "tformchangeprices.h"
#include "ui_tformchangeprices.h"
#include "widgetcommon.h"
#include "widgetdialogservice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStatusBar>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {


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

    std::printf("rows: %d\n", Results::rowCount() - 1);
    std::printf("                                          wall ms  CPU ms\n");
    std::printf("Replace All, match case (every 5th row): %7lld %7lld\n", static_cast<long long>(replaceCase),
                replaceCaseCpu);
    std::printf("Replace All, any case (every row):       %7lld %7lld\n",
                static_cast<long long>(replaceAnyCase), replaceAnyCaseCpu);
    std::printf("Change Prices, 104%% (every row):         %7lld %7lld\n", static_cast<long long>(percentage),
                percentageCpu);
    std::printf("first row replaced: %s\nfirst row repriced: %s\n  was: %s\n", qPrintable(replaced),
                qPrintable(changed), records.at(0).toByteArray().constData());
    return 0;
}
