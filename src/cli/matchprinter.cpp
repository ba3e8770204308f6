/*
 * Collects match output in memory and writes it to standard output whenever the buffer passes
 * about a megabyte, and once more from the destructor. A new catalog starts with setCatalogName
 * and setCatalogPath, then each matching record comes through match, which counts it and, unless
 * only counting, appends a line, the catalog's path, or a JSON object according to the layout. A
 * failed write is kept in m_writeError; from then on flush throws the buffer away and refresh
 * returns false, so the search stops.
 */
#include "matchprinter.h"

#include "jsonmatchline.h"
#include "recordmarks.h"
#include "recordtext.h"

#include <cerrno>
#include <charconv>
#include <unistd.h>

namespace {
constexpr qsizetype FlushSize = 1 << 20;
}

MatchPrinter::MatchPrinter(bool countOnly) : m_countOnly(countOnly)
{
    // Room for one full chunk plus 64 KiB, since match flushes only after a record has already
    // pushed the buffer past FlushSize.
    if (!m_countOnly)
        m_output.reserve(FlushSize + 64 * 1024);
}

MatchPrinter::~MatchPrinter()
{
    flush();
}

void MatchPrinter::setCatalogName(const QByteArray& name)
{
    // Two forms are kept: the decoded, unescaped name for JSON and the escaped bytes for the
    // tab-separated lines.
    m_catalogText = RecordText::decode(name);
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

void MatchPrinter::setCatalogPath(const QByteArray& path)
{
    m_catalogPath = path;
    // Resetting this lets the CatalogPaths layout print the new catalog once, at its first match.
    m_catalogListed = false;
}

void MatchPrinter::match(QByteArrayView record, qint64 recordNumber)
{
    // The count is never reset between catalogs, so match numbers run across them, starting at 1;
    // count-only mode stops after counting.
    ++m_matchCount;
    if (m_countOnly)
        return;
    switch (m_layout) {
    case Layout::Lines:
        appendLine(record, recordNumber);
        break;
    case Layout::CatalogPaths:
        // Later matches in the same catalog add nothing; the path is printed once.
        if (m_catalogListed)
            return;
        m_catalogListed = true;
        if (m_colors)
            TerminalColors::appendColored(m_output, m_colors->catalog, m_catalogPath);
        else
            m_output.append(m_catalogPath);
        m_output.append('\n');
        break;
    case Layout::Json:
        Q_ASSERT(m_marks);
        JsonMatchLine::append(m_output, m_matchCount, recordNumber, m_catalogText, m_marks->mark(record));
        break;
    }
    if (m_output.size() >= FlushSize)
        flush();
}

void MatchPrinter::appendNumber(qint64 value)
{
    char number[24];
    // 24 bytes hold any qint64 with its sign (at most 20 characters), so the conversion always
    // fits.
    const auto converted = std::to_chars(number, number + sizeof number, value);
    const QByteArrayView digits(number, converted.ptr - number);
    if (m_colors)
        TerminalColors::appendColored(m_output, m_colors->number, digits);
    else
        m_output.append(digits);
}

void MatchPrinter::appendSeparator()
{
    if (m_colors)
        TerminalColors::appendColored(m_output, m_colors->separator, "\t");
    else
        m_output.append('\t');
}

void MatchPrinter::appendLine(QByteArrayView record, qint64 recordNumber)
{
    if (m_lineNumbers) {
        appendNumber(recordNumber);
        appendSeparator();
    }
    appendNumber(m_matchCount);
    appendSeparator();
    if (!m_colors) {
        m_output.append(m_catalogName);
        m_output.append('\t');
        m_output.append(record);
        m_output.append('\n');
        return;
    }
    TerminalColors::appendColored(m_output, m_colors->catalog, m_catalogName);
    appendSeparator();
    // done is where the uncoloured text resumes; for "Red Kettle" with the range {4, 6}, "Red " is
    // copied plain, "Kettle" is coloured, and the empty rest is copied after the loop.
    qsizetype done = 0;
    if (m_marks) {
        for (const RecordMarks::Range& range : m_marks->byteRanges(record)) {
            m_output.append(record.sliced(done, range.start - done));
            TerminalColors::appendColored(m_output, m_colors->match,
                                          record.sliced(range.start, range.length));
            done = range.start + range.length;
        }
    }
    m_output.append(record.sliced(done));
    m_output.append('\n');
}

bool MatchPrinter::refresh(qint64, qint64)
{
    // Standard output that took no more (a full disk, a reader gone) ends the search.
    return m_writeError == 0;
}

bool MatchPrinter::flush()
{
    // After an earlier failure nothing more is written; the buffer is dropped to keep it from
    // growing.
    if (m_writeError != 0) {
        m_output.clear();
        return false;
    }
    const char* p = m_output.constData();
    qsizetype left = m_output.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, p, size_t(left));
        // A write interrupted by a signal before writing anything is simply retried.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that returns 0 sets no errno, so ENOSPC is recorded to keep writeError
            // nonzero.
            m_writeError = written < 0 ? errno : ENOSPC;
            m_output.clear();
            return false;
        }
        p += written;
        left -= written;
    }
    m_output.clear();
    return true;
}
