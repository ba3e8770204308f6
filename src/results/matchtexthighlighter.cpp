/*
 * Marks each block's matching spans in the grid's highlight colours; setting a highlighter
 * highlights the whole document again at once, and a null one leaves blocks unformatted.
 */
#include "matchtexthighlighter.h"

#include "highlightcolour.h"
#include "matchhighlighter.h"

void MatchTextHighlighter::setHighlighter(std::shared_ptr<const MatchHighlighter> highlighter)
{
    m_highlighter = std::move(highlighter);
    rehighlight();
}

void MatchTextHighlighter::highlightBlock(const QString& text)
{
    if (!m_highlighter)
        return;
    QTextCharFormat mark;
    mark.setBackground(MatchHighlightColour());
    mark.setForeground(MatchHighlightTextColour());
    for (const HighlightSpan& span : m_highlighter->spans(text))
        setFormat(int(span.start), int(span.length), mark);
}
