#include "applicationsetup.h"
#include "programicon.h"
#include "tformchangeprices.h"
#include "tformeditrecord.h"
#include "tformmain.h"
#include "tformoptions.h"
#include "tformsynonymlist.h"
#include "widgetdialogservice.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    SetUpApplication();
    // Every window shows the program's icon; the desktop matches the windows to tolvane-desk.desktop.
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvane-desk"));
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
    formMain.show();
    return app.exec();
}
