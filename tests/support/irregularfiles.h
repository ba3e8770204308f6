#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// Files that are no regular files, for the catalog refusals. Header-only.
class IrregularFile final
{
public:
    // kind: "fifo", "socket", or a device path ("/dev/null", "/dev/zero") linked to from path.
    IrregularFile(const QString& kind, const QString& path) : m_path(QFile::encodeName(path))
    {
        if (kind == QLatin1String("fifo")) {
            m_made = ::mkfifo(m_path.constData(), 0600) == 0;
            if (m_made)
                m_unblocker = std::thread([this] { unblock(); });
        } else if (kind == QLatin1String("socket")) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (size_t(m_path.size()) >= sizeof address.sun_path)
                return;
            std::memcpy(address.sun_path, m_path.constData(), size_t(m_path.size()));
            m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            m_made =
                m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        } else {
            m_made = ::symlink(QFile::encodeName(kind).constData(), m_path.constData()) == 0;
        }
    }
    ~IrregularFile()
    {
        m_done = true;
        if (m_unblocker.joinable())
            m_unblocker.join();
        if (m_socket >= 0)
            ::close(m_socket);
        ::unlink(m_path.constData());
    }
    IrregularFile(const IrregularFile&) = delete;
    IrregularFile& operator=(const IrregularFile&) = delete;

    bool made() const { return m_made; }

private:
    // A reader stuck in the pipe's open is let go after a while (a writer comes and goes), so a test of
    // a program that waits there fails instead of hanging.
    void unblock()
    {
        const auto start = std::chrono::steady_clock::now();
        while (!m_done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
                continue;
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }

    QByteArray m_path;
    bool m_made = false;
    int m_socket = -1;
    std::atomic<bool> m_done{false};
    std::thread m_unblocker;
};
