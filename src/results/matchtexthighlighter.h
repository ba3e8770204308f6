#pragma once

#include <QSyntaxHighlighter>

#include <memory>

class MatchHighlighter;

// The record editor's highlights: the parts of the text that match the last search's keywords,
// found again as the user types, on the same background as in the grid.
class MatchTextHighlighter final : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

    // The search's highlighter (null: none); the text is highlighted again at once.
    void setHighlighter(std::shared_ptr<const MatchHighlighter> highlighter);

protected:
    void highlightBlock(const QString& text) override;

private:
    std::shared_ptr<const MatchHighlighter> m_highlighter;
};
