#pragma once

#include "resultsmodel.h"

#include <QUndoCommand>

#include <functional>

// One step the user can undo that took a run of result rows out of the grid (Delete, Cut, Clear).
// Undone, the rows go back where they were with their numbers, catalogs, records and origins; it
// holds only the rows it took, their bytes shared with the lists of the search, never copied.
class RowsRemovalCommand final : public QUndoCommand
{
public:
    // Rows first .. first + count - 1 of the model. alongside, when given, is called with true
    // after the rows went and with false after they came back: what else goes with them.
    RowsRemovalCommand(const QString& text, int first, int count, std::function<void(bool)> alongside = {});

    void redo() override;
    void undo() override;

private:
    int m_first;
    int m_count;
    std::function<void(bool)> m_alongside;
    ResultsModel::TakenRows m_taken;
};
