#include "resultsgrid.h"

#include "common.h"
#include "matchhighlightdelegate.h"
#include "resultsmodel.h"
#include "weblinks.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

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
    // Tab leaves the grid for the window's next control; the arrows move within it.
    setTabKeyNavigation(false);
    // The pointer turns into a hand over a link.
    setMouseTracking(true);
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

void ResultsGrid::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    if (!model)
        return;
    // After a search the grid's focus makes row 1 current, and after a Delete the row below takes
    // the deleted rows' place: the row the commands act on is then the one drawn selected.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ResultsGrid::selectCurrentRowWhenNothingIs);
    // Queued: clearing the whole selection model clears the selection first and the current row
    // after; only what is left once both are done counts.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ResultsGrid::selectCurrentRowWhenNothingIs, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ResultsGrid::selectCurrentRowWhenNothingIs);
}

void ResultsGrid::selectCurrentRowWhenNothingIs()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || selectionModel()->hasSelection())
        return;
    selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QString ResultsGrid::linkAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    const auto* links =
        index.isValid() ? qobject_cast<const WebLinkDelegate*>(itemDelegateForIndex(index)) : nullptr;
    if (!links)
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return links->linkAt(option, index, pos);
}

void ResultsGrid::mousePressEvent(QMouseEvent* event)
{
    const bool plainLeft = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
    m_pressedLink = plainLeft ? linkAt(event->position().toPoint()) : QString();
    QTableView::mousePressEvent(event);
}

void ResultsGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    const QString pressed = std::exchange(m_pressedLink, QString());
    if (event->button() != Qt::LeftButton || pressed.isEmpty() ||
        linkAt(event->position().toPoint()) != pressed)
        return;
    OpenInShell(WebLinks::target(pressed), false);
}

void ResultsGrid::mouseMoveEvent(QMouseEvent* event)
{
    QTableView::mouseMoveEvent(event);
    if (event->buttons() != Qt::NoButton)
        return;
    if (linkAt(event->position().toPoint()).isEmpty())
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::PointingHandCursor);
}
