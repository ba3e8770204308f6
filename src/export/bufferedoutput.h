#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// Collects a writer's bytes and hands them to the file in large writes. The first failed write
// is remembered; later ones are skipped, so a writer checks once at the end.
class BufferedOutput final
{
public:
    explicit BufferedOutput(QIODevice& device);
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;

    void append(QByteArrayView bytes)
    {
        m_buffer.append(bytes);
        if (m_buffer.size() >= FlushSize)
            flush();
    }
    void append(char c)
    {
        m_buffer.append(c);
        if (m_buffer.size() >= FlushSize)
            flush();
    }
    // Writes what is buffered; false once any write failed.
    bool flush();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    // Writes all of bytes to device; on failure *error says why, in the system's words.
    static bool writeAll(QIODevice& device, QByteArrayView bytes, QString* error);

private:
    static constexpr qsizetype FlushSize = 1 << 20;

    QIODevice& m_device;
    QByteArray m_buffer;
    bool m_ok = true;
    QString m_error;
};
