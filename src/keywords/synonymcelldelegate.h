#pragma once

#include <QStyledItemDelegate>

// Draws the synonym editor's cells: the key column bold on the menu colour, so the keys stand
// apart from their synonyms. Enter in a cell's editor keeps the text and asks for the next cell
// (enterPressed) instead of reaching the dialog, where it would press OK.
class SynonymCellDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SynonymCellDelegate)

public:
    explicit SynonymCellDelegate(QObject* parent = nullptr);

Q_SIGNALS:
    void enterPressed();

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;
};
