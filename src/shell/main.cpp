#include "applicationsetup.h"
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
    DialogService::install(std::make_unique<WidgetDialogService>());

    // The main window first, then the windows it uses: their settings load after its own.
    TFormMain formMain;
    TFormEditRecord formEditRecord(&formMain);
    formMain.setEditRecord(&formEditRecord);
    TFormSynonymList formSynonymList(&formMain);
    formMain.setSynonymList(&formSynonymList);
    TFormOptions formOptions(&formMain);
    formMain.setOptions(&formOptions);
    formMain.show();
    return app.exec();
}
