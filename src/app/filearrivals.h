#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class TFormMain;

// Files named on the command line, this program's or a later start's: added to the catalog list,
// ticked, as a drop adds them, and the window raised. While a search runs or a dialog is open
// they wait, then go in; none is lost.
class FileArrivals final : public QObject
{
    Q_OBJECT

public:
    explicit FileArrivals(TFormMain* window, QObject* parent = nullptr);

    void add(const QStringList& files);

private:
    void deliver();
    bool windowBusy() const;

    TFormMain* m_window;
    QStringList m_waiting;
    bool m_raise = false;
    QTimer m_retry;
};
