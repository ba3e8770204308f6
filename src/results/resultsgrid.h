#pragma once

#include <QTableView>

#include <memory>

class MatchHighlightDelegate;
class MatchHighlighter;

// The results grid as a control: whole rows selected in one range, columns the user can resize
// and move (the record column takes the rest of the width), no sorting, banded rows, grid lines,
// web addresses drawn as links, the matches of the last search highlighted in the Record column
// and a row height that follows the font. It asks for the record editor on a double click on a
// result row and on Space; what the editor does is not its business. A click on a link opens it
// through the desktop, as View does a catalog. The current row is always drawn selected when
// nothing else is, so a command never acts on a row the user cannot see is chosen.
class ResultsGrid final : public QTableView
{
    Q_OBJECT

public:
    explicit ResultsGrid(QWidget* parent = nullptr);

    // The height of a row in the grid's font.
    int rowHeightForFont() const;

    // What the Record column highlights (null: nothing); the rows on screen are drawn again.
    void setHighlighter(std::shared_ptr<const MatchHighlighter> highlighter);
    MatchHighlightDelegate* recordDelegate() const { return m_recordDelegate; }
    // The link drawn at pos (viewport coordinates), as written in the cell; empty where none is.
    QString linkAt(const QPoint& pos) const;
    void setModel(QAbstractItemModel* model) override;

Q_SIGNALS:
    void editRecordRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void applyLook();
    void selectCurrentRowWhenNothingIs();

    // The link under the last plain left press: a click opens it when released on it.
    QString m_pressedLink;

    MatchHighlightDelegate* m_recordDelegate;
};
