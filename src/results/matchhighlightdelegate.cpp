/*
 * Spans come from the search's highlighter for the painted text; without one, none.
 */
#include "matchhighlightdelegate.h"

#include "matchhighlighter.h"

QList<HighlightSpan> MatchHighlightDelegate::highlights(const QModelIndex&, const QString& text) const
{
    if (!m_highlighter)
        return {};
    return m_highlighter->spans(text);
}
