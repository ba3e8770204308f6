#include "bufferedoutput.h"

#include <QIODevice>

#include <cerrno>
#include <cstring>

BufferedOutput::BufferedOutput(QIODevice& device) : m_device(device)
{
    m_buffer.reserve(FlushSize + 64 * 1024);
}

bool BufferedOutput::flush()
{
    if (m_ok && !m_buffer.isEmpty())
        m_ok = writeAll(m_device, m_buffer, &m_error);
    m_buffer.clear();
    return m_ok;
}

bool BufferedOutput::writeAll(QIODevice& device, QByteArrayView bytes, QString* error)
{
    // A write that gets part of its bytes out before the disk fills returns short without an
    // error of the file's own ("Unknown error"); the system's reason is still in errno then.
    errno = 0;
    if (device.write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    const int reason = errno;
    *error = reason != 0 ? QString::fromLocal8Bit(std::strerror(reason)) : device.errorString();
    return false;
}
