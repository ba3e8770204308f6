/*
 * An undo step that takes a run of model rows on redo and puts those same rows back on undo. The
 * taken rows are held between the two calls, and the optional callback runs after each change,
 * before the menus are refreshed.
 */
#include "rowsremovalcommand.h"

#include "results.h"

RowsRemovalCommand::RowsRemovalCommand(const QString& text, int first, int count,
                                       std::function<void(bool)> alongside)
    : QUndoCommand(text), m_first(first), m_count(count), m_alongside(std::move(alongside))
{
}

void RowsRemovalCommand::redo()
{
    if (ResultsModel* model = Results::model())
        m_taken = model->takeRows(m_first, m_count);
    if (m_alongside)
        m_alongside(true);
    Results::updateMenus();
}

void RowsRemovalCommand::undo()
{
    if (ResultsModel* model = Results::model())
        model->putBackRows(m_first, std::move(m_taken));
    // Emptied so that the next redo takes the rows afresh.
    m_taken = {};
    if (m_alongside)
        m_alongside(false);
    // The rows that came back are the ones the user sees chosen.
    Results::showRows(Results::gridRow(m_first), Results::gridRow(m_first + m_count - 1));
    Results::updateMenus();
}
