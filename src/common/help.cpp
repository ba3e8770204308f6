#include "help.h"

#include "helpwindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

// Destroyed with its owner; the next call then makes a new one.
QPointer<HelpWindow> helpWindow;

// The pages beside the program (as built), else in the shared data folder an install put them in.
QString helpFolder()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString beside = programFolder + QStringLiteral("/help");
    if (QFileInfo(beside).isDir())
        return beside;
    const QString installed =
        QDir::cleanPath(programFolder + QLatin1Char('/') + QStringLiteral(TOLVANE_INSTALLED_HELP));
    return QFileInfo(installed).isDir() ? installed : beside;
}

// A modal dialog blocks every window but its own, so while one is up the help is the dialog's,
// whoever asked for it (Change Prices asks for the main window).
QWidget* helpOwner(QWidget* owner)
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return owner ? owner->window() : nullptr;
}

// A window of the main window is blocked while a modal dialog is open: the help follows the window
// that asks for it, keeping its place on the screen (and staying open when it was).
void moveHelpTo(QWidget* ownerWindow)
{
    const bool shown = helpWindow->isVisible();
    const QByteArray geometry = helpWindow->saveGeometry();
    helpWindow->setParent(ownerWindow, helpWindow->windowFlags());
    helpWindow->restoreGeometry(geometry);
    if (shown)
        helpWindow->show();
}

// Once the dialog that holds the help is done, the help goes back to the window below the dialog,
// so it can still be read (a dialog made for one use would take it along when it goes).
void returnHelpWhenDone(QWidget* ownerWindow)
{
    auto* dialog = qobject_cast<QDialog*>(ownerWindow);
    if (!dialog)
        return;
    QObject::connect(dialog, &QDialog::finished, helpWindow, [dialog] {
        if (helpWindow && helpWindow->parentWidget() == dialog)
            moveHelpTo(dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr);
    });
}

QString pagePath(const QString& fileName)
{
    return QDir::cleanPath(helpFolder() + QLatin1Char('/') + fileName);
}

} // namespace

QString HelpFilePath()
{
    return pagePath(QStringLiteral("index.html"));
}

QString HelpTopicPath(int context)
{
    switch (context) {
    case HelpContextPriceChange:
        return pagePath(QStringLiteral("pricechange.html"));
    case HelpContextOptions:
        return pagePath(QStringLiteral("options.html"));
    case HelpContextSynonymEditor:
        return pagePath(QStringLiteral("synonymeditor.html"));
    default:
        return {};
    }
}

bool CallHtmlHelp(QWidget* owner, HelpCommand command, int context)
{
    QString page;
    switch (command) {
    case DisplayContents:
        page = HelpFilePath();
        break;
    case HelpContext:
        page = HelpTopicPath(context);
        break;
    }
    if (page.isEmpty() || !QFileInfo(page).isFile())
        return false;

    QWidget* ownerWindow = helpOwner(owner);
    if (!helpWindow) {
        helpWindow = new HelpWindow(ownerWindow);
        returnHelpWhenDone(ownerWindow);
    } else if (helpWindow->parentWidget() != ownerWindow) {
        moveHelpTo(ownerWindow);
        returnHelpWhenDone(ownerWindow);
    }
    helpWindow->setContentsPage(HelpFilePath());
    helpWindow->showPage(page);
    return true;
}

HelpWindow* ActiveHelpWindow()
{
    return helpWindow;
}
