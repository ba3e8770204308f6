#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// A table as a writer sees it: rows of cells as UTF-8 text, read as often as a writer needs (the
// text writer reads twice, to learn the column widths first). Nothing is copied up front, so a
// writer streams a million rows without holding a second copy of them.
class TableSource
{
public:
    virtual ~TableSource();

    virtual qint64 rowCount() const = 0;
    virtual int columnCount() const = 0;
    // The text of one cell as UTF-8. The view is valid until the next call; it points into the
    // source's own storage or into scratch.
    virtual QByteArrayView cell(qint64 row, int column, QByteArray& scratch) const = 0;
    // A row of captions, written as header cells where the format has them.
    virtual bool isCaptionRow(qint64 row) const;
    // A column of result numbers: a cell holding a whole number is written as a number where the
    // format has numbers.
    virtual bool isNumberColumn(int column) const;
};
