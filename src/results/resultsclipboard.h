#pragma once

#include <QByteArray>
#include <QList>

class ResultsModel;

// The clipboard forms of a run of result rows, both UTF-8: plain text with the cells of a row
// separated by TAB and each row ended by a line feed (a spreadsheet takes it as columns), and an
// HTML table. columns lists the model columns in the order the grid shows them.
class ResultsClipboard
{
public:
    static QByteArray plainText(const ResultsModel& model, int firstRow, int lastRow,
                                const QList<int>& columns);
    static QByteArray html(const ResultsModel& model, int firstRow, int lastRow, const QList<int>& columns);
};
