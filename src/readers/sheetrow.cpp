/*
 * Gathers a sheet row's cell texts into one TAB-separated line and hands it to a CatalogTextSink
 * or to a byte array. m_lastColumn records where the last cell went, so the next setCell knows how
 * many TABs to add. writeTo, appendTo and takeText each reset it so the next row starts at column
 * 0.
 */
#include "sheetrow.h"

#include "catalogreader.h"

#include <algorithm>
#include <utility>

void SheetRow::setCell(qint64 column, QByteArrayView text)
{
    // Empty cells add nothing, so trailing empty fields never appear. A column before the last one
    // is ignored.
    if (text.isEmpty() || column < m_lastColumn)
        return;
    // The first cell at column 0 gets no TAB. After column 2, a cell at column 5 gets 3 TABs,
    // leaving fields 3 and 4 empty.
    if (column == m_lastColumn + 1)
        m_text.append('\t');
    else if (column > m_lastColumn)
        m_text.append(column - m_lastColumn, '\t');
    m_lastColumn = column;
    const qsizetype start = m_text.size();
    m_text.append(text);
    // Only the bytes just appended are scanned; earlier cells were cleaned when they were set.
    for (char* c = m_text.data() + start; c != m_text.data() + m_text.size(); ++c) {
        if (*c == '\n' || *c == '\r' || *c == '\t' || *c == '\x1A')
            *c = ' ';
    }
}

bool SheetRow::writeTo(CatalogTextSink& sink)
{
    m_text.append('\n');
    const bool written = sink.write(m_text.constData(), m_text.size());
    m_text.truncate(0); // keeps its room for the next row, where clear() would free it
    m_lastColumn = 0;
    return written;
}

void SheetRow::appendTo(QByteArray& text)
{
    text.append(m_text);
    text.append('\n');
    m_text.truncate(0);
    m_lastColumn = 0;
}

QByteArray SheetRow::takeText()
{
    m_lastColumn = 0;
    return std::exchange(m_text, QByteArray());
}

bool SheetRow::writeEmptyRows(CatalogTextSink& sink, qint64 count)
{
    // Empty rows are written in chunks of at most 4096 line feeds: 10000 rows take 4096, 4096,
    // then 1808.
    static const QByteArray lineFeeds(4096, '\n');
    while (count > 0) {
        const qint64 now = std::min<qint64>(count, lineFeeds.size());
        if (!sink.write(lineFeeds.constData(), now))
            return false;
        count -= now;
    }
    return true;
}

qint64 SheetRow::columnOf(QByteArrayView reference)
{
    qint64 column = 0;
    qsizetype i = 0;
    // At most four letters are read, in either case, stopping at the first other byte. For "AB7",
    // A gives 1 and B gives 1*26+2=28, so the column is 27; "7" gives -1.
    for (; i < reference.size() && i < 4; ++i) {
        const char c = reference[i];
        if (c >= 'A' && c <= 'Z')
            column = column * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            column = column * 26 + (c - 'a' + 1);
        else
            break;
    }
    return i == 0 ? -1 : column - 1;
}
