#pragma once

#include <QGroupBox>

class CatalogListWidget;
class QAction;
class QFrame;
class QMenu;

// The "Catalog Files" group: the catalog list and its popup menu. Every command goes to the
// catalog manager, which owns the catalogs and keeps the list's items and ticks in step.
class CatalogPanel final : public QGroupBox
{
    Q_OBJECT

public:
    explicit CatalogPanel(QWidget* parent = nullptr);

    QFrame* panelCatalogs;
    CatalogListWidget* lstCatalogs;
    QMenu* popCatalog;
    QAction* popCatalogAdd;
    QAction* popCatalogRemove;
    QAction* popCatalogRemoveSelected;
    QAction* popCatalogSelectAll;
    QAction* popCatalogUnSelectAll;
    QAction* popCatalogSort;
    QAction* popCatalogFileExtensions;
    QAction* popCatalogView;
    QAction* popCatalogExplore;
    QAction* popCatalogFont;

    // Sets the popup's captions and enabling for the list as it is now.
    void popCatalogPopup();
    // The same rules, kept as the list changes, so the commands' keys follow them without the
    // popup having been opened.
    void updateCommands();

private:
    QAction* addCommand(const QString& caption, const QKeySequence& shortcut, void (CatalogPanel::*handler)());
    void showPopup(const QPoint& position);
    void followList();

    void popCatalogAddClick();
    void popCatalogRemoveClick();
    void popCatalogRemoveSelectedClick();
    void popCatalogSelectAllClick();
    void popCatalogUnSelectAllClick();
    void popCatalogSortClick();
    void popCatalogFileExtensionsClick();
    void popCatalogViewClick();
    void popCatalogExploreClick();
    void popCatalogFontClick();
};
