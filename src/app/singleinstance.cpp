#include "singleinstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace {
constexpr int ConnectTimeout = 1000;
// The window may be busy for a moment (a catalog being added asks nothing, but reading a long
// settings file or painting takes its time).
constexpr int AnswerTimeout = 10000;
// More files than anybody drops at once: a longer message is not from tolvane-desk.
constexpr qsizetype MaxFiles = 100000;
const QByteArray Answer = "ok\n";
} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    // Only the user may connect (the runtime folder is the user's alone as well).
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::takeConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("tolvane-desk-%1.socket").arg(::getuid()));
}

QByteArray SingleInstance::message(const QStringList& files)
{
    QByteArray bytes = QByteArray::number(files.size()) + '\n';
    for (const QString& file : files)
        bytes += QFile::encodeName(file) + '\0';
    return bytes;
}

std::optional<QStringList> SingleInstance::readMessage(const QByteArray& message, bool* bad)
{
    *bad = false;
    const qsizetype lineEnd = message.indexOf('\n');
    if (lineEnd < 0) {
        *bad = message.size() > 20;
        return std::nullopt;
    }
    bool ok = false;
    const qsizetype count = message.first(lineEnd).toLongLong(&ok);
    if (!ok || count < 0 || count > MaxFiles) {
        *bad = true;
        return QStringList();
    }
    QStringList files;
    qsizetype at = lineEnd + 1;
    while (files.size() < count) {
        const qsizetype end = message.indexOf('\0', at);
        if (end < 0)
            return std::nullopt;
        files.append(QFile::decodeName(message.sliced(at, end - at)));
        at = end + 1;
    }
    if (at != message.size()) {
        *bad = true;
        return QStringList();
    }
    return files;
}

namespace {
bool someoneListens(QLocalSocket& socket)
{
    socket.connectToServer(SingleInstance::serverName());
    return socket.waitForConnected(ConnectTimeout);
}
} // namespace

SingleInstance::HandOver SingleInstance::handOver(const QStringList& files)
{
    QLocalSocket socket;
    if (!someoneListens(socket))
        return HandOver::NoneRunning;
    socket.write(message(files));
    QByteArray answer;
    if (socket.waitForBytesWritten(AnswerTimeout)) {
        while (answer.size() < Answer.size() && socket.waitForReadyRead(AnswerTimeout))
            answer += socket.readAll();
    }
    return answer.startsWith(Answer) ? HandOver::Done : HandOver::NoAnswer;
}

bool SingleInstance::listen()
{
    const QString name = serverName();
    if (m_server->listen(name))
        return true;
    // A program started at the same moment may have become the window meanwhile: its socket stays.
    // Otherwise the file is a socket left behind by a program that did not end normally.
    QLocalSocket probe;
    if (someoneListens(probe))
        return false;
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void SingleInstance::takeConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    QByteArray buffered = socket->property("message").toByteArray() + socket->readAll();
    bool bad = false;
    const std::optional<QStringList> files = readMessage(buffered, &bad);
    if (bad) {
        socket->abort();
        return;
    }
    if (!files) {
        socket->setProperty("message", buffered);
        return;
    }
    socket->setProperty("message", QByteArray());
    Q_EMIT filesArrived(*files);
    socket->write(Answer);
    socket->disconnectFromServer();
}
