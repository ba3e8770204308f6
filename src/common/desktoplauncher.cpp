#include "desktoplauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

DesktopLauncher::DesktopLauncher(QString opener, std::chrono::milliseconds patience)
    : m_opener(std::move(opener)), m_patience(patience)
{
}

QString DesktopLauncher::defaultOpener()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

bool DesktopLauncher::open(const QUrl& url) const
{
    if (m_opener.isEmpty())
        return QDesktopServices::openUrl(url);
    auto* opener = new QProcess;
    opener->setProgram(m_opener);
    opener->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->start();
    if (!opener->waitForStarted()) {
        delete opener;
        return false;
    }
    if (opener->waitForFinished(int(m_patience.count()))) {
        const bool opened = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
        delete opener;
        return opened;
    }
    // Some openers stay until the program they started ends: this one found a program and
    // started it. It runs on; the process object goes when it ends, and is left alone at exit,
    // where deleting it would kill the opener and with it, perhaps, the user's mail.
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    return true;
}
