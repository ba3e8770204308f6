#pragma once

#include <QByteArray>
#include <QList>

class CopiedRows;

// The clipboard forms of copied result rows, both UTF-8: plain text with the cells of a row
// separated by TAB and each row ended by a line feed (a spreadsheet takes it as columns), and an
// HTML table. columns lists the model columns in the order the grid shows them.
class ResultsClipboard
{
public:
    static QByteArray plainText(const CopiedRows& rows, const QList<int>& columns);
    static QByteArray html(const CopiedRows& rows, const QList<int>& columns);
};
