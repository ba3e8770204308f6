#pragma once

#include <QListWidget>

// The catalog list: its selection shows which catalogs are ticked, and the catalog manager is
// the one that changes it. A left click or Space asks to toggle the current item once; a right
// click only makes the item under the pointer current. Qt's own ways of changing a multi-selection
// (dragging over items, Ctrl+A) are left out, so no tick can change without the manager. The keys
// of its own commands (the actions added to it) are its own while it has the focus, ahead of the
// window's: Ctrl+S there is Select All, not Save Results.
class CatalogListWidget final : public QListWidget
{
    Q_OBJECT

public:
    explicit CatalogListWidget(QWidget* parent = nullptr);

Q_SIGNALS:
    void toggleRequested();          // left click on an item, or Space
    void madeCurrent(const QString& name); // right click on an item

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* commandFor(const QKeyEvent* key) const;
};
