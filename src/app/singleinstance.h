#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <optional>

class QLocalServer;
class QLocalSocket;

// One window a user: the first tolvane-desk listens on a local socket in the user's runtime folder;
// a later one hands its files to it there and ends, so no second window would write its settings
// over the first's at exit.
//
// What goes over the socket: the number of files and a line feed, then each absolute path in the
// file system's bytes ended by a NUL (a path holds no NUL). The window answers "ok\n" once it has
// the files.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path: in the user's runtime folder, named for the user.
    static QString serverName();

    enum class HandOver
    {
        Done,        // the running window has the files
        NoneRunning, // the caller becomes the window
        NoAnswer     // a window runs but did not take them: no second one may start
    };
    // Hands the files (possibly none: the running window is raised) to a running window.
    static HandOver handOver(const QStringList& files);

    // Starts listening (a socket left by a program that ended abnormally is replaced). False when
    // it could not; the program then runs alone, as before.
    bool listen();

    // The message's files once it is whole; null when more is to come, empty for a bad message.
    static std::optional<QStringList> readMessage(const QByteArray& message, bool* bad);
    static QByteArray message(const QStringList& files);

Q_SIGNALS:
    // A later start named these files (maybe none).
    void filesArrived(const QStringList& files);

private:
    void takeConnection();
    void read(QLocalSocket* socket);

    QLocalServer* m_server;
};
