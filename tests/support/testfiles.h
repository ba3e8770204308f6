#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

// Writes a file under dir (in a sub-folder when name holds one) and returns its path.
inline QString WriteTestFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Writes a file under dir whose name is the bytes given (which need not be UTF-8: Qt's own file
// names cannot hold such a name) and returns its path's bytes; empty when it could not be written.
inline QByteArray WriteTestFileNamedBytes(const QTemporaryDir& dir, const QByteArray& name,
                                          const QByteArray& content)
{
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return {};
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return written ? path : QByteArray();
}

// The content of the file whose name is the bytes given (which need not be UTF-8); empty when it
// cannot be read.
inline QByteArray ReadTestFileNamedBytes(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    return file.readAll();
}
