#pragma once

#include <QByteArrayView>

#include <gsf/gsf-output.h>

#include <cstring>
#include <memory>

// Where an .xls workbook stream goes: BIFF8 records, buffered on their way to libgsf. With no
// output it only counts, which is how the measuring run learns the offsets the writing run writes.
class XlsStream
{
public:
    explicit XlsStream(GsfOutput* output);

    qint64 position() const { return m_position; }
    bool counting() const { return m_output == nullptr; }
    // A record: its identifier, its body's length, then the body.
    void record(quint16 id, QByteArrayView body);
    // Inline: the writers put every cell's few bytes through here.
    void put(QByteArrayView bytes)
    {
        m_position += bytes.size();
        if (!m_output)
            return;
        if (m_used + bytes.size() > BufferSize)
            flush();
        if (bytes.size() > BufferSize) {
            write(bytes);
            return;
        }
        std::memcpy(m_buffer.get() + m_used, bytes.data(), size_t(bytes.size()));
        m_used += bytes.size();
    }
    bool flush();
    bool ok() const { return m_ok; }
    // Counts bytes the measuring run does not need to see.
    void skip(qint64 bytes) { m_position += bytes; }

private:
    static constexpr qsizetype BufferSize = 1 << 20;

    void write(QByteArrayView bytes);

    GsfOutput* m_output;
    qint64 m_position = 0;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_used = 0;
    bool m_ok = true;
};
