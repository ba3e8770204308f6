#pragma once

#include "recordlist.h"

#include <QStringList>

#include <vector>

class ResultsModel;

// A run of result rows as they were when copied, kept at almost no cost so that the clipboard can
// make its text only when a program asks for it: the records are the grid's own bytes, shared
// (the grid copies a block of its spans before it changes it), and the "#" and "Catalog" cells
// are kept as runs of rows with one catalog and numbers counting up, which a search's rows are.
class CopiedRows
{
public:
    // Model rows firstRow .. lastRow.
    CopiedRows(const ResultsModel& model, int firstRow, int lastRow);

    int count() const { return m_count; }
    // The text of a cell of copied row i (from 0), as the grid showed it.
    QString cellText(int column, int i) const;
    QByteArrayView recordBytes(int i) const;

private:
    // Rows from first on, up to the next run: one catalog, and numbers counting up from number
    // (a number below 0, an empty or odd text, repeats instead).
    struct Run
    {
        int first;
        qint32 number;
        quint32 catalog;
    };
    const Run& runOf(int i) const;

    RecordList m_records;
    int m_firstRow;
    int m_count;
    std::vector<Run> m_runs;
    QStringList m_texts;
};
