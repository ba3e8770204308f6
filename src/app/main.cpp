#include "applicationsetup.h"
#include "deskcommandline.h"
#include "filearrivals.h"
#include "programicon.h"
#include "singleinstance.h"
#include "terminationsignal.h"
#include "tformchangeprices.h"
#include "tformeditrecord.h"
#include "tformmain.h"
#include "tformoptions.h"
#include "tformsynonymlist.h"
#include "widgetdialogservice.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

// The arguments are read, and a running window is looked for, before any window-system connection
// is made: --help answers without a display, and a second start hands its files over and ends.
static std::optional<int> HandleArguments(int argc, char* argv[], QStringList* files, QStringList* unaddable)
{
    QCoreApplication probe(argc, argv);
    SetUpApplication();
    DeskCommandLine commandLine;
    if (const std::optional<int> status = commandLine.process())
        return status;
    *files = commandLine.files();
    *unaddable = commandLine.unaddable();
    switch (SingleInstance::handOver(*files)) {
    case SingleInstance::HandOver::Done:
        return 0;
    case SingleInstance::HandOver::NoneRunning:
        return std::nullopt;
    case SingleInstance::HandOver::NoAnswer:
        break;
    }
    std::fputs("tolvane-desk: Tolvane Desk is running but did not take the files; try again once its window "
               "answers.\n",
               stderr);
    return 1;
}

int main(int argc, char* argv[])
{
    QStringList files, unaddable;
    if (const std::optional<int> status = HandleArguments(argc, argv, &files, &unaddable))
        return *status;

    QApplication app(argc, argv);
    SetUpApplication();
    // Every window shows the program's icon; the desktop matches the windows to the desktop entry.
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral(TOLVANE_APP_ID));
    DialogService::install(std::make_unique<WidgetDialogService>());

    // The main window first, then the windows it uses: their settings load after its own.
    TFormMain formMain;
    TFormChangePrices formChangePrices(&formMain);
    formMain.setChangePrices(&formChangePrices);
    TFormEditRecord formEditRecord(&formMain);
    formMain.setEditRecord(&formEditRecord);
    TFormSynonymList formSynonymList(&formMain);
    formMain.setSynonymList(&formSynonymList);
    TFormOptions formOptions(&formMain);
    formMain.setOptions(&formOptions);

    // A later start's files come to this window; a session that ends closes it as File > Exit does.
    FileArrivals arrivals(&formMain);
    SingleInstance instance;
    QObject::connect(&instance, &SingleInstance::filesArrived, &arrivals, &FileArrivals::add);
    instance.listen();
    // A session that ends (a signal, the logout) closes the window at once, whatever box or dialog
    // is open and whatever search runs: the settings are written and the program ends.
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::received, &formMain, &TFormMain::endSession);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &formMain,
                     [&formMain] { formMain.endSession(); });

    formMain.show();
    if (!files.isEmpty())
        arrivals.add(files);
    // After the files that could be added went in.
    if (!unaddable.isEmpty())
        QTimer::singleShot(0, &formMain, [&formMain, unaddable] { formMain.reportUnaddable(unaddable); });
    return app.exec();
}
