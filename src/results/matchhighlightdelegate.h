#pragma once

#include "weblinkdelegate.h"

#include <memory>

class MatchHighlighter;

// The Record column's delegate: links as everywhere in the grid, and the parts of the record that
// made it match the last search on the highlight's background. The spans are found for each cell
// as it is painted, so only the rows on screen cost anything, and an edited record shows what
// still matches in its new text.
class MatchHighlightDelegate final : public WebLinkDelegate
{
    Q_OBJECT

public:
    using WebLinkDelegate::WebLinkDelegate;

    // The search's highlighter; null draws no highlight.
    void setHighlighter(std::shared_ptr<const MatchHighlighter> highlighter)
    {
        m_highlighter = std::move(highlighter);
    }
    const std::shared_ptr<const MatchHighlighter>& highlighter() const { return m_highlighter; }

protected:
    QList<HighlightSpan> highlights(const QModelIndex& index, const QString& text) const override;

private:
    std::shared_ptr<const MatchHighlighter> m_highlighter;
};
