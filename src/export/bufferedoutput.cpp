#include "bufferedoutput.h"

#include <QIODevice>

BufferedOutput::BufferedOutput(QIODevice& device) : m_device(device)
{
    m_buffer.reserve(FlushSize + 64 * 1024);
}

bool BufferedOutput::flush()
{
    if (m_ok && !m_buffer.isEmpty() && m_device.write(m_buffer) != m_buffer.size()) {
        m_ok = false;
        m_error = m_device.errorString();
    }
    m_buffer.clear();
    return m_ok;
}
