/*
 * Collects BIFF records in a 1 MiB block, allocated only when there is an output, and hands full
 * blocks to gsf_output_write. After one write fails, later writes are skipped and flush() returns
 * false. In counting mode only the position moves.
 */
#include "xlsstream.h"

#include <QtEndian>

#include <cstring>

XlsStream::XlsStream(GsfOutput* output) : m_output(output)
{
    if (m_output)
        m_buffer.reset(new char[BufferSize]);
}

void XlsStream::record(quint16 id, QByteArrayView body)
{
    char header[4];
    qToLittleEndian(id, header);
    qToLittleEndian(quint16(body.size()), header + 2);
    put(QByteArrayView(header, 4));
    put(body);
}

bool XlsStream::flush()
{
    write(QByteArrayView(m_buffer.get(), m_used));
    m_used = 0;
    return m_ok;
}

void XlsStream::write(QByteArrayView bytes)
{
    if (m_output && !bytes.isEmpty() && m_ok)
        m_ok =
            gsf_output_write(m_output, size_t(bytes.size()), reinterpret_cast<const guint8*>(bytes.data()));
}
