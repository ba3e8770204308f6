#include "resultsgrid.h"

#include "matchhighlightdelegate.h"
#include "resultsmodel.h"

#include <QHeaderView>
#include <QKeyEvent>

ResultsGrid::ResultsGrid(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Deleting works on the selection's rectangle of rows, so the user may only select one.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Records are edited in the record editor, never in place.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(true);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setItemDelegate(new WebLinkDelegate(this));
    m_recordDelegate = new MatchHighlightDelegate(this);
    setItemDelegateForColumn(ResultsModel::RecordColumn, m_recordDelegate);

    QHeaderView* captions = horizontalHeader();
    captions->setSectionsMovable(true);
    captions->setSectionResizeMode(QHeaderView::Interactive);
    captions->setStretchLastSection(true);
    captions->setSortIndicatorShown(false);
    captions->setSectionsClickable(false);
    captions->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Column "#" numbers the results; a row header would show a second, different numbering once
    // rows are deleted. Rows of one fixed height cost the view nothing to lay out, a million or not.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    applyLook();

    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            Q_EMIT editRecordRequested();
    });
}

int ResultsGrid::rowHeightForFont() const
{
    return fontMetrics().height() + 6;
}

void ResultsGrid::setHighlighter(std::shared_ptr<const MatchHighlighter> highlighter)
{
    m_recordDelegate->setHighlighter(std::move(highlighter));
    viewport()->update();
}

void ResultsGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (currentIndex().isValid())
            Q_EMIT editRecordRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultsGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        applyLook();
}

void ResultsGrid::applyLook()
{
    verticalHeader()->setDefaultSectionSize(rowHeightForFont());
    // One row in the window colour, the next in the tooltip colour.
    const QPalette current = palette();
    if (current.color(QPalette::AlternateBase) != current.color(QPalette::ToolTipBase)) {
        QPalette banded = current;
        banded.setColor(QPalette::AlternateBase, current.color(QPalette::ToolTipBase));
        setPalette(banded);
    }
}
