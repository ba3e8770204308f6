#pragma once

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs handle(widget) on the next modal dialog or popup menu once it is open, from inside its own
// event loop, so a test can drive a dialog shown with exec() or a context menu. Gives up after
// about five seconds, leaving the test to fail on what it expected instead of blocking.
inline void WhenModalOpens(std::function<void(QWidget*)> handle, bool popup = false, int triesLeft = 500)
{
    QTimer::singleShot(10, [handle = std::move(handle), popup, triesLeft] {
        QWidget* widget = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        if (widget) {
            handle(widget);
        } else if (triesLeft > 0) {
            WhenModalOpens(handle, popup, triesLeft - 1);
        }
    });
}
