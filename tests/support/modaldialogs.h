#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs handle(widget) once on the next modal dialog (or popup menu) to open while this object
// lives, from inside that dialog's own event loop: a test can drive a dialog shown with exec() or
// a context menu without blocking. Destroyed unused, it handles nothing later.
class WhenModalOpens
{
public:
    explicit WhenModalOpens(std::function<void(QWidget*)> handle, bool popup = false)
        : m_handle(std::move(handle)), m_popup(popup)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* widget = m_popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
            if (!widget)
                return;
            m_timer.stop();
            m_handled = true;
            m_handle(widget);
        });
        m_timer.start();
    }

    bool handled() const { return m_handled; }

private:
    std::function<void(QWidget*)> m_handle;
    bool m_popup;
    bool m_handled = false;
    QTimer m_timer;
};
