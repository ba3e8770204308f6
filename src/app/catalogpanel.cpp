/*
 * Builds the Catalog Files group: a catalog list with its own delegate, and a popup menu whose
 * actions are also added to the list, so their keys work while the list has the focus. Each click
 * and command is passed on to the CatalogManager singleton, and the panel keeps no catalog state
 * of its own. updateCommands works out the actions' captions and enabled states from the list's
 * item count, its ticked items and the manager's current item name. It runs on every model or
 * selection change and before the popup shows, but does nothing until a manager exists.
 */
#include "catalogpanel.h"

#include "catalogitemdelegate.h"
#include "cataloglistwidget.h"
#include "catalogmanager.h"
#include "dialogservice.h"
#include "tolvaneexception.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

CatalogPanel::CatalogPanel(QWidget* parent) : QGroupBox(QStringLiteral("Catalog Files (select to search)"), parent)
{
    setMinimumHeight(200);
    // Wide enough for its own title in the platform's font.
    setFixedWidth(std::max(166, fontMetrics().horizontalAdvance(title()) + 24));
    panelCatalogs = new QFrame(this);
    panelCatalogs->setFrameShape(QFrame::NoFrame);
    lstCatalogs = new CatalogListWidget(panelCatalogs);
    lstCatalogs->setItemDelegate(new CatalogItemDelegate(lstCatalogs));
    lstCatalogs->setContextMenuPolicy(Qt::CustomContextMenu);
    lstCatalogs->setToolTip(QStringLiteral("Click a catalog to tick it for searching; right click for commands"));

    auto* inner = new QVBoxLayout(panelCatalogs);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(lstCatalogs);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(panelCatalogs);

    // The menu must exist before addCommand runs, since each action is added to it; the "xxx"
    // captions are overwritten by updateCommands once a manager exists.
    popCatalog = new QMenu(this);
    popCatalogAdd = addCommand(QStringLiteral("&Add..."), {}, &CatalogPanel::popCatalogAddClick);
    // Delete removes only the current item; Ctrl+Delete removes every ticked one.
    popCatalogRemove = addCommand(QStringLiteral("&Remove xxx"), Qt::Key_Delete, &CatalogPanel::popCatalogRemoveClick);
    popCatalogRemoveSelected = addCommand(QStringLiteral("R&emove Selected"), Qt::CTRL | Qt::Key_Delete,
                                          &CatalogPanel::popCatalogRemoveSelectedClick);
    popCatalog->addSeparator();
    popCatalogSelectAll =
        addCommand(QStringLiteral("Se&lect All"), Qt::CTRL | Qt::Key_S, &CatalogPanel::popCatalogSelectAllClick);
    popCatalogUnSelectAll =
        addCommand(QStringLiteral("&UnSelect All"), Qt::CTRL | Qt::Key_U, &CatalogPanel::popCatalogUnSelectAllClick);
    popCatalog->addSeparator();
    popCatalogSort = addCommand(QStringLiteral("&Sort"), Qt::CTRL | Qt::Key_O, &CatalogPanel::popCatalogSortClick);
    popCatalogFileExtensions = addCommand(QStringLiteral("Display Extensions"), Qt::CTRL | Qt::Key_D,
                                          &CatalogPanel::popCatalogFileExtensionsClick);
    popCatalogSort->setCheckable(true);
    popCatalogFileExtensions->setCheckable(true);
    // Starts checked to match the delegate, which shows extensions when it has no manager to ask.
    popCatalogFileExtensions->setChecked(true);
    popCatalog->addSeparator();
    popCatalogView = addCommand(QStringLiteral("&View xxx"), {}, &CatalogPanel::popCatalogViewClick);
    popCatalogExplore = addCommand(QStringLiteral("Explore xxx"), {}, &CatalogPanel::popCatalogExploreClick);
    popCatalog->addSeparator();
    popCatalogFont = addCommand(QStringLiteral("Font..."), {}, &CatalogPanel::popCatalogFontClick);

    connect(lstCatalogs, &CatalogListWidget::toggleRequested, this,
            [] { CatalogManager::instance().toggleCurrent(true); });
    // resyncItem may throw for a name the manager does not know; the exception is swallowed so a
    // right click does nothing more. The popup itself opens separately, through
    // customContextMenuRequested.
    connect(lstCatalogs, &CatalogListWidget::madeCurrent, this, [](const QString& name) {
        try {
            CatalogManager::instance().resyncItem(name);
        } catch (const TolvaneException&) {
        }
    });
    connect(lstCatalogs, &QWidget::customContextMenuRequested, this, &CatalogPanel::showPopup);
    connect(popCatalog, &QMenu::aboutToShow, this, &CatalogPanel::popCatalogPopup);
    followList();
}

void CatalogPanel::followList()
{
    QAbstractItemModel* items = lstCatalogs->model();
    // Insertions, removals, resets and data changes (a renamed item changes its caption) all
    // refresh the commands, so a key such as Delete follows the list even if the popup never
    // opened.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(items, signal, this, &CatalogPanel::updateCommands);
    connect(items, &QAbstractItemModel::modelReset, this, &CatalogPanel::updateCommands);
    connect(items, &QAbstractItemModel::dataChanged, this, &CatalogPanel::updateCommands);
    connect(lstCatalogs, &QListWidget::itemSelectionChanged, this, &CatalogPanel::updateCommands);
    connect(lstCatalogs, &QListWidget::currentItemChanged, this, &CatalogPanel::updateCommands);
    updateCommands();
}

QAction* CatalogPanel::addCommand(const QString& caption, const QKeySequence& shortcut,
                                  void (CatalogPanel::*handler)())
{
    QAction* action = popCatalog->addAction(caption);
    // An empty sequence leaves Add, View, Explore and Font without a key.
    action->setShortcut(shortcut);
    // The shortcuts act while the list has the focus, as the menu's items do.
    action->setShortcutContext(Qt::WidgetShortcut);
    // Adding the action to the list is what lets the list's key handling find it and trigger it
    // when it is enabled.
    lstCatalogs->addAction(action);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

void CatalogPanel::showPopup(const QPoint& position)
{
    // The request's position is in the viewport's coordinates, hence the viewport's mapping rather
    // than the list's.
    popCatalog->popup(lstCatalogs->viewport()->mapToGlobal(position));
}

void CatalogPanel::popCatalogPopup()
{
    updateCommands();
    // Returns the focus to the list, so the commands' widget-context keys work once the menu
    // closes.
    lstCatalogs->setFocus(Qt::PopupFocusReason);
}

void CatalogPanel::updateCommands()
{
    // The list exists before the manager that fills it.
    if (!CatalogManager::hasInstance())
        return;
    const int items = lstCatalogs->count();
    // Selected items are the ticked catalogs, since the list's selection mirrors the ticks.
    const qsizetype ticked = lstCatalogs->selectedItems().size();
    const QString name = CatalogManager::instance().currentItemName();
    popCatalogRemove->setEnabled(items > 0);
    // Captions use the full name whatever the extensions setting: current item "a.txt" gives
    // "&Remove 'a.txt'"; with no current item the quotes are left empty.
    popCatalogRemove->setText(QStringLiteral("&Remove '") + name + QLatin1Char('\''));
    popCatalogSelectAll->setEnabled(items > 0);
    popCatalogView->setEnabled(items > 0);
    popCatalogView->setText(QStringLiteral("&View '") + name + QLatin1Char('\''));
    popCatalogExplore->setEnabled(items > 0);
    popCatalogExplore->setText(QStringLiteral("E&xplore '") + name + QLatin1Char('\''));
    // These two need at least one tick; the item commands need at least one item, and Add is never
    // disabled.
    popCatalogUnSelectAll->setEnabled(ticked > 0);
    popCatalogRemoveSelected->setEnabled(ticked > 0);
}

void CatalogPanel::popCatalogAddClick()
{
    CatalogManager::instance().addFromDialog();
}

void CatalogPanel::popCatalogRemoveClick()
{
    CatalogManager& manager = CatalogManager::instance();
    // Acts on the manager's current item, which a right click has just synced, not on the ticked
    // items.
    manager.removeCatalog(manager.currentItemName());
}

void CatalogPanel::popCatalogRemoveSelectedClick()
{
    CatalogManager::instance().removeSelected();
}

void CatalogPanel::popCatalogSelectAllClick()
{
    CatalogManager::instance().selectAll(true);
}

void CatalogPanel::popCatalogUnSelectAllClick()
{
    CatalogManager::instance().selectAll(false);
}

void CatalogPanel::popCatalogSortClick()
{
    CatalogManager& manager = CatalogManager::instance();
    // The new state comes from the manager's own flag, not from the action's check mark.
    manager.setSorted(!manager.isSorted());
}

void CatalogPanel::popCatalogFileExtensionsClick()
{
    // The action has already flipped its own check mark; the manager takes the new state.
    CatalogManager::instance().setDisplayExtensions(popCatalogFileExtensions->isChecked());
}

void CatalogPanel::popCatalogViewClick()
{
    CatalogManager& manager = CatalogManager::instance();
    manager.viewCatalog(manager.currentItemName());
}

void CatalogPanel::popCatalogExploreClick()
{
    CatalogManager& manager = CatalogManager::instance();
    manager.exploreCatalog(manager.currentItemName());
}

void CatalogPanel::popCatalogFontClick()
{
    const auto applyFont = [this](const QFont& font) { lstCatalogs->setFont(font); };
    // The dialog service also receives applyFont; an empty result, as on cancel, applies nothing
    // here.
    if (const auto font = DialogService::instance().chooseFont(lstCatalogs->font(), QStringLiteral("Font"), applyFont))
        applyFont(*font);
}
