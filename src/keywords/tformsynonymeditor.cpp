/*
 * Edits synonyms.csv as a grid. The constructor styles the grid, wires the buttons and fills it
 * through ReadSynonymRows. OK writes every cell back through WriteSynonymRows, then has the
 * keyword manager reload the table. Key presses on the grid pass through eventFilter: Enter moves
 * to the next cell, and Delete outside the key column shifts the row's later cells left. Enter
 * inside an open cell editor reaches the same move through the delegate's enterPressed. Before
 * saving or deleting a cell, commitOpenEditor puts any text still being typed into the grid.
 */
#include "tformsynonymeditor.h"

#include "ui_tformsynonymeditor.h"

#include "common.h"
#include "help.h"
#include "keywordmanager.h"
#include "synonymcelldelegate.h"
#include "synonymrows.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QShortcut>

#include <algorithm>

namespace {

// The grid never has fewer columns than this, however short the file's rows are.
constexpr int DesignedColumns = 6;
constexpr int KeyColumnMinimumWidth = 50;
// Room beside the widest text of a column, the cell's own padding aside.
constexpr int ColumnMargin = 4;

QFont cellFont()
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(12);
    return font;
}

} // namespace

TFormSynonymEditor::TFormSynonymEditor(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TFormSynonymEditor>())
{
    m_ui->setupUi(this);
    QTableWidget* grd = m_ui->grdSynonymEditor;
    grd->setFont(cellFont());
    QFont headerFont = cellFont();
    headerFont.setBold(true);
    grd->horizontalHeader()->setFont(headerFont);
    grd->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The grid owns the delegate; m_delegate is kept so commitOpenEditor can emit the delegate's
    // signals.
    m_delegate = new SynonymCellDelegate(grd);
    grd->setItemDelegate(m_delegate);
    grd->addAction(m_ui->mnuDeleteCell);
    grd->installEventFilter(this);

    connect(m_ui->cmdOK, &QPushButton::clicked, this, &TFormSynonymEditor::cmdOKClick);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->cmdAdd, &QPushButton::clicked, this, &TFormSynonymEditor::cmdAddClick);
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, &TFormSynonymEditor::cmdDeleteClick);
    connect(m_ui->cmdHelp, &QPushButton::clicked, this, &TFormSynonymEditor::cmdHelpClick);
    connect(m_ui->mnuDeleteCell, &QAction::triggered, this, &TFormSynonymEditor::mnuDeleteCellClick);
    connect(m_delegate, &SynonymCellDelegate::enterPressed, this, &TFormSynonymEditor::moveToNextCell);
    // F1 opens this dialog's topic, not the help contents the main window's F1 shows.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TFormSynonymEditor::cmdHelpClick);

    loadFile(KeywordManager::synonymsFilePath());
}

TFormSynonymEditor::~TFormSynonymEditor() = default;

QTableWidget* TFormSynonymEditor::grid() const
{
    return m_ui->grdSynonymEditor;
}

QString TFormSynonymEditor::cell(int column, int row) const
{
    const QTableWidgetItem* item = grid()->item(row, column);
    return item ? item->text() : QString();
}

void TFormSynonymEditor::setCell(int column, int row, const QString& text)
{
    // Empty text creates no new item, so blank cells stay itemless and cell() gives an empty
    // string for them either way.
    if (QTableWidgetItem* item = grid()->item(row, column))
        item->setText(text);
    else if (!text.isEmpty())
        grid()->setItem(row, column, new QTableWidgetItem(text));
}

void TFormSynonymEditor::loadFile(const QString& path)
{
    const std::optional<SynonymRows> rows = ReadSynonymRows(path);
    if (!rows)
        return;
    QTableWidget* grd = grid();
    grd->clearContents();
    // The widest row sets the column count, never below six: rows of 3 and 9 cells give 9 columns,
    // and rows of at most 6 give 6.
    int columns = DesignedColumns;
    for (const QStringList& row : *rows)
        columns = std::max(columns, int(row.size()));
    // Columns beyond the designed six have no header text (without an item of its own the view
    // would number them).
    grd->setColumnCount(columns);
    for (int c = DesignedColumns; c < columns; ++c)
        grd->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    // clearContents above dropped the previous load's items; cells past a short row's end get no
    // item.
    grd->setRowCount(int(rows->size()));
    for (int r = 0; r < rows->size(); ++r) {
        for (int c = 0; c < rows->at(r).size(); ++c)
            setCell(c, r, rows->at(r).at(c));
    }
    sizeColumns();
}

void TFormSynonymEditor::sizeColumns()
{
    QTableWidget* grd = grid();
    const QFontMetrics header(grd->horizontalHeader()->font());
    QFont keyFont = grd->font();
    keyFont.setBold(true);
    const QFontMetrics key(keyFont);
    const QFontMetrics plain(grd->font());
    // What the view itself puts around a cell's text, so the widest text is not cut short.
    const int padding = 2 * (grd->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grd) + 1);
    for (int c = 0; c < grd->columnCount(); ++c) {
        const QTableWidgetItem* caption = grd->horizontalHeaderItem(c);
        int widest = caption ? header.horizontalAdvance(caption->text()) : 0;
        // The delegate draws the key column bold, so that column is measured with the bold font.
        const QFontMetrics& metrics = c == 0 ? key : plain;
        for (int r = 0; r < grd->rowCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(cell(c, r)));
        // Example: widest text 30 and padding 6 give 30 + 4 + 6 = 40, raised to 50 in the key
        // column only.
        int width = widest + ColumnMargin + padding;
        if (c == 0)
            width = std::max(width, KeyColumnMinimumWidth);
        grd->setColumnWidth(c, width);
    }
}

bool TFormSynonymEditor::saveFile(const QString& path)
{
    commitOpenEditor();
    QTableWidget* grd = grid();
    SynonymRows rows;
    for (int r = 0; r < grd->rowCount(); ++r) {
        QStringList cells;
        // Every row gets every column, trailing blanks included, so each line written has the same
        // number of fields.
        for (int c = 0; c < grd->columnCount(); ++c)
            cells.append(cell(c, r));
        rows.append(cells);
    }
    if (WriteSynonymRows(path, rows, grd->columnCount()))
        return true;
    ShowFileError(QStringLiteral("Cannot Create file ") + path, windowTitle());
    return false;
}

void TFormSynonymEditor::cmdOKClick()
{
    const bool saved = saveFile(KeywordManager::synonymsFilePath());
    KeywordManager::loadSynonyms();
    // A file that could not be written keeps the dialog open with the user's edits.
    if (saved)
        accept();
}

void TFormSynonymEditor::cmdAddClick()
{
    QTableWidget* grd = grid();
    grd->insertRow(grd->rowCount());
    grd->setFocus();
    grd->setCurrentCell(grd->rowCount() - 1, 0);
}

void TFormSynonymEditor::cmdDeleteClick()
{
    QTableWidget* grd = grid();
    // currentRow is -1 when no cell is current; then, as with no rows, nothing is removed.
    if (grd->rowCount() > 0 && grd->currentRow() >= 0)
        grd->removeRow(grd->currentRow());
}

void TFormSynonymEditor::deleteCell()
{
    commitOpenEditor();
    QTableWidget* grd = grid();
    const int row = grd->currentRow();
    const int column = grd->currentColumn();
    if (row < 0 || column < 0)
        return;
    // Example: with six columns and column 2 current, cells 3 to 5 move to 2 to 4 and column 5 is
    // emptied; in the last column the cell is only emptied.
    const int last = grd->columnCount() - 1;
    for (int c = column; c < last; ++c)
        setCell(c, row, cell(c + 1, row));
    setCell(last, row, QString());
}

void TFormSynonymEditor::mnuDeleteCellClick()
{
    deleteCell();
}

bool TFormSynonymEditor::grdSynonymEditorKeyDown(const QKeyEvent& event)
{
    // In the key column Delete returns false, so the key goes on to the grid's own handling.
    if (event.key() != Qt::Key_Delete || grid()->currentColumn() == 0)
        return false;
    deleteCell();
    return true;
}

void TFormSynonymEditor::cmdHelpClick()
{
    CallHtmlHelp(this, HelpContext, HelpContextSynonymEditor);
}

bool TFormSynonymEditor::eventFilter(QObject* object, QEvent* event)
{
    if (object == grid() && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
            // Enter walks the cells; it is not the dialog's OK.
            moveToNextCell();
            return true;
        }
        if (grdSynonymEditorKeyDown(key))
            return true;
    }
    return QDialog::eventFilter(object, event);
}

void TFormSynonymEditor::moveToNextCell()
{
    QTableWidget* grd = grid();
    const int row = grd->currentRow();
    const int column = grd->currentColumn();
    if (row < 0 || column < 0)
        return;
    // From the last column Enter goes to the first column of the next row; in the last cell of the
    // last row it stays put.
    if (column + 1 < grd->columnCount())
        grd->setCurrentCell(row, column + 1);
    else if (row + 1 < grd->rowCount())
        grd->setCurrentCell(row + 1, 0);
}

void TFormSynonymEditor::commitOpenEditor()
{
    // A cell still being typed in counts as typed: OK and Delete Cell see its text.
    QTableWidget* grd = grid();
    // With no editor open on the current cell nothing is emitted.
    if (QWidget* editor = grd->indexWidget(grd->currentIndex())) {
        // The same pair the delegate sends on Enter: the editor's text goes into the item and the
        // editor closes, with no move to another cell.
        Q_EMIT m_delegate->commitData(editor);
        Q_EMIT m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}
