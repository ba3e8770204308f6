#include "conversionwriter.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr qint64 BufferSize = qint64(1) << 20;

} // namespace

ConversionWriter::ConversionWriter(const QString& textPath, qint64 expansionLimit, Progress progress)
    : m_file(textPath), m_limit(expansionLimit), m_progress(std::move(progress))
{
    m_buffer.reserve(BufferSize);
}

bool ConversionWriter::open()
{
    return m_file.open(QIODevice::WriteOnly);
}

bool ConversionWriter::write(const char* data, qint64 size)
{
    if (m_stop != Stop::None)
        return false;
    if (m_written + size > m_limit) {
        m_stop = Stop::TooLarge;
        return false;
    }
    m_written += size;
    m_lines += std::count(data, data + size, '\n');
    if (size > 0)
        m_lastByte = data[size - 1];
    m_buffer.append(data, size);
    return m_buffer.size() < BufferSize || flush();
}

bool ConversionWriter::flush()
{
    if (m_file.write(m_buffer) != m_buffer.size()) {
        m_stop = Stop::WriteError;
        return false;
    }
    m_buffer.clear();
    return true;
}

void ConversionWriter::beginSection(const QString& member, const QString& sheet)
{
    // The text before a section always ends a record, so a section starts at a line of its own.
    if (m_lastByte != '\n')
        write("\n", 1);
    m_sections.add(m_lines + 1, member, sheet);
}

bool ConversionWriter::progress(qint64 done, qint64 total)
{
    if (m_stop != Stop::None)
        return false;
    if (m_progress && !m_progress(done, total)) {
        m_stop = Stop::Aborted;
        return false;
    }
    return true;
}

QString ConversionWriter::scratchFolder() const
{
    return QFileInfo(m_file.fileName()).absolutePath();
}

bool ConversionWriter::commit()
{
    if (m_stop != Stop::None || !flush())
        return false;
    return m_file.commit();
}

void ConversionWriter::cancel()
{
    if (m_file.isOpen())
        m_file.cancelWriting();
}
