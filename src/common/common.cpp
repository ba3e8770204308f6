/*
 * Small helpers shared across the program: title and version strings, number and duration
 * formatting, error boxes, the data folder, and handing paths or links to the desktop. Message
 * boxes and launches go through the installed DialogService, so a service must be installed before
 * any of them run. A path is made into a FilePath and checked with stat before it is launched,
 * while a link goes straight to the service.
 */
#include "common.h"

#include "dialogservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>

QString ApplicationTitle()
{
    return QStringLiteral("Tolvane Desk");
}

namespace {

// "mailto:x", "https://x" are links; "C:" style drive letters do not occur on this platform, and
// a one-letter scheme is not one we hand to the desktop.
bool looksLikeLink(const QString& text)
{
    // StrictMode rejects text that is not well-formed, such as a path containing a space. A plain
    // path like "/tmp/x" has an empty scheme and fails the size test, and isLocalFile keeps file:
    // URLs out.
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1 && !url.isLocalFile();
}

void reportLaunchFailure(const QString& shown, bool explore)
{
    const QString what = explore ? QStringLiteral("directory: '") : QStringLiteral("file: '");
    ShowMessage(QStringLiteral("Unable to launch ") + what + shown + QLatin1Char('\''), ApplicationTitle(),
                MessageIcon::Information);
}

} // namespace

bool OpenInShell(const QString& path, bool explore)
{
    // Folders and plain paths go through FilePath, whose constructor can recover the bytes of a
    // name Qt could not decode.
    if (explore || !looksLikeLink(path))
        return OpenInShell(FilePath(path), explore);
    const bool launched = DialogService::instance().openUrl(QUrl(path));
    if (!launched)
        reportLaunchFailure(path, explore);
    return launched;
}

bool OpenInShell(const FilePath& path, bool explore)
{
    // The desktop launcher reports success for a path that is not there, so check it first.
    struct stat status;
    // stat follows symbolic links. Exploring also needs a directory, while opening a file accepts
    // any existing entry.
    const bool present =
        ::stat(path.bytes().constData(), &status) == 0 && (!explore || S_ISDIR(status.st_mode));
    const bool launched = present && DialogService::instance().openUrl(path.url());
    if (!launched)
        reportLaunchFailure(path.text(), explore);
    return launched;
}

QString VersionString()
{
    return QStringLiteral(TOLVANE_VERSION_STRING);
}

QString FormatCount(qint64 value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(value);
}

QString FormatElapsed(std::chrono::nanoseconds elapsed)
{
    // Adding half a million nanoseconds rounds to the nearest millisecond: 1,499,999 ns gives 1 ms
    // ("0.001") and 1,500,000 ns gives 2 ms ("0.002").
    const qint64 ms = (elapsed.count() + 500'000) / 1'000'000;
    const qint64 hours = ms / 3'600'000;
    const qint64 minutes = ms / 60'000 % 60;
    QString text;
    if (hours != 0)
        text += QString::number(hours) + QLatin1Char('.');
    if (minutes != 0)
        text += QString::number(minutes) + QLatin1Char('.');
    return text + QString::number(ms / 1000 % 60) + QLatin1Char('.') +
           QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

void ShowFileError(const QString& message, const QString& title)
{
    // The caller may have set the busy cursor for the file operation that failed.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    const QString shownTitle = title == QStringLiteral("Tolvane Desk") ? ApplicationTitle() : title;
    ShowMessage(message + QStringLiteral("\nThe file may be in use or permission is denied"), shownTitle,
                MessageIcon::Error);
}

QString ProgramDataFolder()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (!programFolder.isEmpty() && QFileInfo(programFolder).isWritable())
        return programFolder;
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    return dataFolder;
}
