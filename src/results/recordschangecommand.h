#pragma once

#include "recordlist.h"

#include <QUndoCommand>

#include <vector>

// One step the user can undo that changed the records of some result rows (Change Prices,
// Replace, Replace All, Edit Record). It holds one record for each row it changed: the new one
// until it is done, the old one after, so redo and undo are the same exchange, and the bytes are
// shared with the grid, never copied.
class RecordsChangeCommand final : public QUndoCommand
{
public:
    // rows: model rows; records[i] is the new record of rows[i].
    RecordsChangeCommand(const QString& text, std::vector<int> rows, RecordList records);

    void redo() override;
    void undo() override;

private:
    void exchange();

    std::vector<int> m_rows;
    RecordList m_records;
};
