/*
 * Wraps CatalogSource::resolve for the window: its progress callback updates the status bar and
 * progress bar and processes events at most every 15 ms so Abort can be clicked, and answers with
 * Catalog::abortRequested. The outcome is either returned as the source or turned into an
 * exception.
 */
#include "conversionfeedback.h"

#include "catalog.h"
#include "tolvaneexception.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QStatusBar>

namespace {

constexpr qint64 EventIntervalMs = 15;

} // namespace

CatalogSource ConversionFeedback::resolve(const QString& name, const FilePath& path)
{
    QElapsedTimer sinceEvents;
    QProgressBar* bar = Catalog::progressBar();
    const auto progress = [&](qint64 done, qint64 total) {
        if (!sinceEvents.isValid() || sinceEvents.elapsed() >= EventIntervalMs) {
            // done * 100 / total, capped at 100; a zero or unknown total shows 0. Example: 300 of
            // 1200 gives 25.
            const int percent = total > 0 ? int(std::min<qint64>(100, done * 100 / total)) : 0;
            if (s_statusBar)
                s_statusBar->showMessage(QStringLiteral("Converting %1 to text: %2%").arg(name).arg(percent));
            if (bar) {
                bar->setMaximum(100);
                bar->setValue(percent);
            }
            QCoreApplication::processEvents();
            sinceEvents.start();
        }
        // Checked on every call, not only when events are processed, so a pending abort stops the
        // reader at its next progress call.
        return !Catalog::abortRequested;
    };
    CatalogSource source = CatalogSource::resolve(path, progress);
    if (bar)
        bar->setValue(0);
    if (s_statusBar && source.convertedNow())
        s_statusBar->showMessage(QStringLiteral("Searching ") + name + QStringLiteral("..."));
    if (source.status() == CatalogSource::Status::Aborted) {
        // Cleared before throwing, so the next search does not begin already aborted.
        Catalog::abortRequested = false;
        throw TolvaneException(ErrorKind::SearchAborted);
    }
    if (source.status() == CatalogSource::Status::Refused)
        throw CatalogOpenError(
            QStringLiteral("Unable to open catalog file: '%1'\n%2\nTolvane has de-selected this "
                           "file in the catalog list to avoid repeated failure")
                .arg(name, source.reason()));
    return source;
}
