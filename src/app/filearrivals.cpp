#include "filearrivals.h"

#include "catalogmanager.h"
#include "tformmain.h"

#include <QApplication>

#include <utility>

namespace {
constexpr int RetryInterval = 250;
}

FileArrivals::FileArrivals(TFormMain* window, QObject* parent) : QObject(parent), m_window(window)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryInterval);
    connect(&m_retry, &QTimer::timeout, this, &FileArrivals::deliver);
}

void FileArrivals::add(const QStringList& files)
{
    m_waiting += files;
    m_raise = true;
    // From the event loop: the window is shown and whatever called this has returned.
    QTimer::singleShot(0, this, &FileArrivals::deliver);
}

bool FileArrivals::windowBusy() const
{
    return CatalogManager::instance().isRunning() || QApplication::activeModalWidget() != nullptr;
}

void FileArrivals::deliver()
{
    if (m_raise) {
        m_raise = false;
        if (m_window->isMinimized())
            m_window->showNormal();
        m_window->raise();
        m_window->activateWindow();
    }
    if (m_waiting.isEmpty())
        return;
    if (windowBusy()) {
        m_retry.start();
        return;
    }
    const QStringList files = std::exchange(m_waiting, {});
    // A name whose bytes are not UTF-8 is found again by its folder's listing (FilePath).
    m_window->addDroppedFiles(QList<FilePath>(files.begin(), files.end()));
}
