/*
 * Applies one record change to the results model by exchanging the held records with the rows'
 * current ones; redo and undo both run this exchange, so each call reverses the previous one.
 */
#include "recordschangecommand.h"

#include "results.h"
#include "resultsmodel.h"

RecordsChangeCommand::RecordsChangeCommand(const QString& text, std::vector<int> rows, RecordList records)
    : QUndoCommand(text), m_rows(std::move(rows)), m_records(std::move(records))
{
}

void RecordsChangeCommand::redo()
{
    // The same exchange as undo: after it, m_records holds the records it replaced.
    exchange();
}

void RecordsChangeCommand::undo()
{
    exchange();
}

void RecordsChangeCommand::exchange()
{
    if (ResultsModel* model = Results::model())
        model->exchangeRecords(m_rows, m_records);
    // A change of one record shows the user which one it was.
    if (m_rows.size() == 1)
        Results::showRows(Results::gridRow(m_rows.front()), Results::gridRow(m_rows.front()));
}
