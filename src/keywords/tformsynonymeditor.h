#pragma once

#include <QDialog>

#include <memory>

class QKeyEvent;
class QTableWidget;
class SynonymCellDelegate;

namespace Ui {
class TFormSynonymEditor;
}

// The modal "Synonym Editor" of Tools > Synonym Editor...: synonyms.csv in a grid, one row per
// line of the file (the key, then its synonyms), written back on OK, after which the next search
// uses the new table. The main window makes one for each use; Cancel and the close box forget
// every edit. When OK cannot write the file the dialog stays open, so nothing typed is lost.
class TFormSynonymEditor final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFormSynonymEditor)

public:
    explicit TFormSynonymEditor(QWidget* parent = nullptr);
    ~TFormSynonymEditor() override;

    // Fills the grid from the file; a file that cannot be read leaves the grid as it is.
    void loadFile(const QString& path);
    // Writes every row with all the grid's columns; false (reported to the user) when the file
    // could not be written, in which case the old file is untouched.
    bool saveFile(const QString& path);
    // Removes the current cell of the current row: the cells after it move one column left.
    void deleteCell();

    void cmdOKClick();
    void cmdAddClick();
    void cmdDeleteClick();
    void mnuDeleteCellClick();
    // The Delete key outside the key column deletes the cell; true when the key was used.
    bool grdSynonymEditorKeyDown(const QKeyEvent& event);
    void cmdHelpClick();

    QTableWidget* grid() const;
    QString cell(int column, int row) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void setCell(int column, int row, const QString& text);
    void moveToNextCell();
    void commitOpenEditor();
    void sizeColumns();

    std::unique_ptr<Ui::TFormSynonymEditor> m_ui;
    SynonymCellDelegate* m_delegate = nullptr;
};
