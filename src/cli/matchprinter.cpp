#include "matchprinter.h"

#include <cerrno>
#include <charconv>
#include <unistd.h>

namespace {
constexpr qsizetype FlushSize = 1 << 20;
}

MatchPrinter::MatchPrinter(bool countOnly) : m_countOnly(countOnly)
{
    if (!m_countOnly)
        m_output.reserve(FlushSize + 64 * 1024);
}

MatchPrinter::~MatchPrinter()
{
    flush();
}

void MatchPrinter::setCatalogName(const QByteArray& name)
{
    m_catalogName.clear();
    for (const char c : name) {
        switch (c) {
        case '\t':
            m_catalogName += "\\t";
            break;
        case '\n':
            m_catalogName += "\\n";
            break;
        case '\r':
            m_catalogName += "\\r";
            break;
        case '\\':
            m_catalogName += "\\\\";
            break;
        default:
            m_catalogName += c;
        }
    }
}

void MatchPrinter::match(QByteArrayView record, qint64 recordNumber)
{
    ++m_matchCount;
    if (m_countOnly)
        return;
    char number[24];
    if (m_lineNumbers) {
        const auto line = std::to_chars(number, number + sizeof number, recordNumber);
        m_output.append(number, line.ptr - number);
        m_output.append('\t');
    }
    const auto converted = std::to_chars(number, number + sizeof number, m_matchCount);
    m_output.append(number, converted.ptr - number);
    m_output.append('\t');
    m_output.append(m_catalogName);
    m_output.append('\t');
    m_output.append(record);
    m_output.append('\n');
    if (m_output.size() >= FlushSize)
        flush();
}

bool MatchPrinter::refresh(qint64, qint64)
{
    return true;
}

bool MatchPrinter::flush()
{
    const char* p = m_output.constData();
    qsizetype left = m_output.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, p, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            m_output.clear();
            return false;
        }
        p += written;
        left -= written;
    }
    m_output.clear();
    return true;
}
