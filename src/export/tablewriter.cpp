/*
 * TableSource's default hooks treat no row as a caption row and no column as a number column.
 * fail() keeps only the first message it is given and always returns false.
 */
#include "tablewriter.h"

#include "tablesource.h"

TableSource::~TableSource() = default;

bool TableSource::isCaptionRow(qint64) const
{
    return false;
}

bool TableSource::isNumberColumn(int) const
{
    return false;
}

TableWriter::~TableWriter() = default;

bool TableWriter::fail(const QString& message)
{
    if (m_error.isEmpty())
        m_error = message;
    return false;
}
