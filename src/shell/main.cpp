#include "common.h"
#include "widgetdialogservice.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TolvaneDesk"));
    QApplication::setOrganizationName(QStringLiteral("Fenwarde"));
    QApplication::setApplicationDisplayName(ApplicationTitle());
    DialogService::install(std::make_unique<WidgetDialogService>());

    QMainWindow window;
    window.setWindowTitle(ApplicationTitle());
    window.resize(900, 600);
    window.show();
    return app.exec();
}
