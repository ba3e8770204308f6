#include "catalogmanager.h"

#include "catalogfile.h"
#include "catalogkinds.h"
#include "dialogservice.h"
#include "keywordmanager.h"
#include "tolvaneexception.h"
#include "widgetcommon.h"

#include <QAction>
#include <QItemSelection>
#include <QListWidget>

#include <cstring>
#include <unistd.h>

namespace {

// A catalog's item in the list. A sorted list orders items alphabetically ignoring case; the
// search keeps its own byte order whatever the list shows.
class CatalogListItem final : public QListWidgetItem
{
public:
    explicit CatalogListItem(const QString& name) : QListWidgetItem(name) {}
    bool operator<(const QListWidgetItem& other) const override
    {
        return text().compare(other.text(), Qt::CaseInsensitive) < 0;
    }
};

QAction* checkableAction(QAction* given, QObject* parent, bool checked)
{
    QAction* action = given ? given : new QAction(parent);
    action->setCheckable(true);
    if (!given)
        action->setChecked(checked);
    return action;
}

} // namespace

// ---- instance ----------------------------------------------------------------------------------

CatalogManager::CatalogManager(const CatalogControls& controls) : m_controls(controls)
{
    m_controls.sortAction = checkableAction(controls.sortAction, controls.catalogList, false);
    m_controls.extensionsAction = checkableAction(controls.extensionsAction, controls.catalogList, true);
    // A click toggles one item: the list's selection is the set of ticked catalogs.
    m_controls.catalogList->setSelectionMode(QAbstractItemView::MultiSelection);
    m_callsWait.setSingleShot(true);
    QObject::connect(&m_callsWait, &QTimer::timeout, &m_context, [this] { takeRunCalls(); });
}

void CatalogManager::createInstance(const CatalogControls& controls)
{
    if (s_instance)
        return;
    s_instance.reset(new CatalogManager(controls));
    TolvaneException::setAddCatalogsHandler([] { instance().addFromDialog(); });
}

CatalogManager& CatalogManager::instance()
{
    Q_ASSERT_X(s_instance, "CatalogManager::instance", "createInstance was not called");
    return *s_instance;
}

void CatalogManager::destroyInstance()
{
    TolvaneException::setAddCatalogsHandler({});
    s_instance.reset();
}

// ---- adding and removing -----------------------------------------------------------------------

void CatalogManager::addFromDialog()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Add catalog file/s");
    request.filter = CatalogKinds::fileDialogFilter();
    request.defaultSuffix = QStringLiteral("txt");
    request.multiple = true;
    const QStringList chosen = DialogService::instance().openFiles(request).files;
    addFiles(QList<FilePath>(chosen.begin(), chosen.end()));
}

void CatalogManager::addFiles(const QList<FilePath>& files)
{
    for (qsizetype i = 0; i < files.size();) {
        try {
            addCatalog(files[i], true);
            ++i;
        } catch (const TolvaneException& e) {
            // Yes replaces the old catalog of that name with this file; the same file is tried again.
            if (AskYesNo(e.message, e.caption))
                removeCatalog(e.detail);
            else
                ++i;
        }
    }
}

void CatalogManager::addCatalog(const FilePath& path, bool selected)
{
    const QString name = path.fileName();
    if (m_catalogs.count(name))
        throw TolvaneException(ErrorKind::DuplicateCatalog, name);
    // A workbook, PDF or compressed catalog is binary by nature, and searched as text all the same.
    if (!CatalogKinds::isConverted(CatalogKinds::ofFile(path.bytes())) && isLikelyBinary(path) &&
        !AskYesNo(
            QStringLiteral("The file '") + name +
                QStringLiteral("' appears to be a binary file (ie. non-text)\nTolvane only works with text "
                               "files.\nAdd this file anyway ?"),
            QStringLiteral("Likely Binary File"))) {
        return;
    }
    m_catalogs.emplace(name, Catalog(name, path));
    auto* item = new CatalogListItem(name);
    m_controls.catalogList->addItem(item);
    m_items.insert(name, item);
    const bool bulk = m_bulkAdds > 0;
    if (!bulk)
        fitList();
    setSelectedByName(name, selected, !bulk);
}

bool CatalogManager::isLikelyBinary(const FilePath& path)
{
    // The unread tail of a short file stays "z", so only bytes really read can count.
    char buffer[8192];
    std::memset(buffer, 'z', sizeof buffer);
    const CatalogFile file(path);
    qint64 got = 0;
    while (file.isOpen() && got < qint64(sizeof buffer)) {
        const ssize_t n = ::read(file.handle(), buffer + got, sizeof buffer - size_t(got));
        if (n <= 0)
            break;
        got += n;
    }
    return std::memchr(buffer, 0, sizeof buffer) != nullptr;
}

void CatalogManager::removeCatalog(const QString& name)
{
    m_catalogs.erase(name);
    delete m_items.take(name);
    fitList();
}

void CatalogManager::removeSelected()
{
    for (auto it = m_catalogs.begin(); it != m_catalogs.end();) {
        if (it->second.isSelected()) {
            removeCatalog(it->first);
            it = m_catalogs.begin();
        } else {
            ++it;
        }
    }
}

void CatalogManager::fitList()
{
    FitListBoxExtent(*m_controls.catalogList);
}

// ---- selection ---------------------------------------------------------------------------------

Catalog& CatalogManager::findCatalog(const QString& name)
{
    const auto it = m_catalogs.find(name);
    if (it == m_catalogs.end())
        throw TolvaneException(ErrorKind::CatalogNotFound);
    return it->second;
}

QString CatalogManager::currentItemName() const
{
    const QListWidgetItem* item = m_controls.catalogList->currentItem();
    return item ? item->text() : QStringLiteral("<NA>");
}

void CatalogManager::toggleCurrent(bool syncList)
{
    try {
        Catalog& catalog = findCatalog(currentItemName());
        setCatalogSelected(catalog, !catalog.isSelected(), syncList);
    } catch (const TolvaneException&) {
        // No current item: nothing to toggle.
    }
}

void CatalogManager::setCatalogSelected(Catalog& catalog, bool value, bool syncList)
{
    catalog.setSelected(value);
    if (!syncList)
        return;
    if (QListWidgetItem* item = m_items.value(catalog.getName()))
        item->setSelected(value);
}

void CatalogManager::setSelectedByName(const QString& name, bool value, bool syncList)
{
    setCatalogSelected(findCatalog(name), value, syncList);
}

void CatalogManager::resyncItem(const QString& name)
{
    Catalog& catalog = findCatalog(name);
    setCatalogSelected(catalog, catalog.isSelected(), true);
}

void CatalogManager::syncListSelection()
{
    // One selection for the whole list: item by item, a long list would be reworked each time.
    QListWidget* list = m_controls.catalogList;
    QItemSelection ticked;
    for (int row = 0; row < list->count(); ++row) {
        const auto it = m_catalogs.find(list->item(row)->text());
        if (it == m_catalogs.end() || !it->second.isSelected())
            continue;
        const QModelIndex index = list->model()->index(row, 0);
        if (!ticked.isEmpty() && ticked.last().bottom() == row - 1)
            ticked.last() = QItemSelectionRange(ticked.last().topLeft(), index);
        else
            ticked.append(QItemSelectionRange(index));
    }
    list->selectionModel()->select(ticked, QItemSelectionModel::ClearAndSelect);
}

CatalogManager::BulkAdd::BulkAdd(CatalogManager& manager) : m_manager(manager)
{
    ++m_manager.m_bulkAdds;
}

CatalogManager::BulkAdd::~BulkAdd()
{
    if (--m_manager.m_bulkAdds == 0) {
        m_manager.fitList();
        m_manager.syncListSelection();
    }
}

void CatalogManager::selectAll(bool value)
{
    for (auto& [name, catalog] : m_catalogs)
        setCatalogSelected(catalog, value, true);
}

// ---- display -----------------------------------------------------------------------------------

void CatalogManager::setSorted(bool value)
{
    QListWidget* list = m_controls.catalogList;
    list->setSortingEnabled(value);
    if (value)
        list->sortItems(Qt::AscendingOrder);
    m_controls.sortAction->setChecked(value);
    syncListSelection();
}

bool CatalogManager::isSorted() const
{
    return m_controls.catalogList->isSortingEnabled();
}

void CatalogManager::setDisplayExtensions(bool value)
{
    m_controls.extensionsAction->setChecked(value);
    m_controls.catalogList->viewport()->update();
}

bool CatalogManager::getDisplayExtensions() const
{
    return m_controls.extensionsAction->isChecked();
}

void CatalogManager::viewCatalog(const QString& name)
{
    try {
        findCatalog(name).view();
    } catch (const TolvaneException&) {
    }
}

void CatalogManager::exploreCatalog(const QString& name)
{
    try {
        findCatalog(name).explore();
    } catch (const TolvaneException&) {
    }
}
