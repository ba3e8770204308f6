#include "settingsstore.h"

#include "catalogmanager.h"
#include "common.h"
#include "dialogservice.h"
#include "keywordmanager.h"
#include "recordtext.h"
#include "registry.h"
#include "settingskeys.h"
#include "tkeyword.h"
#include "tolvaneexception.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QListWidget>
#include <QRadioButton>
#include <QSplitter>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

QString historyKey(int boxNumber)
{
    return SettingsKey::History + QLatin1Char('/') + QString::number(boxNumber);
}

QString numbered(const char* word, int n)
{
    return QLatin1String(word) + QString::number(n);
}

// A font set in pixels has no point size of its own; the size it is drawn at is what the user sees.
int pointSizeOf(const QWidget& widget)
{
    const int size = widget.font().pointSize();
    return size > 0 ? size : QFontInfo(widget.font()).pointSize();
}

void setGridHeight(const SettingsTargets& targets, int height)
{
    if (height < 1 || height > MaxStoredGridHeight)
        return;
    const int index = targets.splitter ? targets.splitter->indexOf(targets.grid) : -1;
    if (index < 0) {
        targets.grid->resize(targets.grid->width(), height);
        return;
    }
    // The pane after the grid (before it, when the grid is last) gives or takes the difference,
    // so the splitter's total stays and the grid gets exactly the height asked for.
    QList<int> sizes = targets.splitter->sizes();
    const int neighbour = index + 1 < sizes.size() ? index + 1 : index - 1;
    if (neighbour >= 0)
        sizes[neighbour] = std::max(0, sizes[neighbour] + sizes[index] - height);
    sizes[index] = height;
    targets.splitter->setSizes(sizes);
}

int gridHeight(const SettingsTargets& targets)
{
    const int index = targets.splitter ? targets.splitter->indexOf(targets.grid) : -1;
    return index < 0 ? targets.grid->height() : targets.splitter->sizes().at(index);
}

// Face first, then size, as separate reads: an empty face leaves the face alone, and a face
// already read stays applied when the size cannot be read.
void loadFont(const Registry& registry, QWidget& widget, const QString& nameValue, const QString& sizeValue)
{
    QFont font = widget.font();
    const QString face = registry.readString(nameValue);
    if (!face.isEmpty()) {
        font.setFamily(face);
        widget.setFont(font);
    }
    const int size = registry.readInteger(sizeValue);
    if (size >= 1 && size <= MaxStoredFontSize) {
        font.setPointSize(size);
        widget.setFont(font);
    }
}

// A history item read from bytes that are not UTF-8 shows their Windows-1252 text and keeps the
// bytes, so that a save writes back what was read.
constexpr int StoredBytesRole = Qt::UserRole + 1;

void replaceItems(TKeyword& box, const QList<QByteArray>& items)
{
    // The history changes under the text being typed, not the text itself.
    const QString typed = box.currentText();
    box.clear();
    for (const QByteArray& bytes : items) {
        box.addItem(RecordText::decode(bytes));
        if (!RecordText::isUtf8(bytes))
            box.setItemData(box.count() - 1, bytes, StoredBytesRole);
    }
    box.setEditText(typed);
}

// The bytes to store for a history item: the ones it was read from while its text is still theirs.
QByteArray itemBytes(const TKeyword& box, int index)
{
    const QByteArray stored = box.itemData(index, StoredBytesRole).toByteArray();
    const QString text = box.itemText(index);
    return !stored.isEmpty() && RecordText::decode(stored) == text ? stored : text.toUtf8();
}

} // namespace

// ---- window layout and fonts -------------------------------------------------------------------

static void loadWindowLayout(Registry& registry, const SettingsTargets& targets)
{
    try {
        if (!registry.openKey(SettingsKey::MainWindow, false))
            return;
        const QByteArray placement = registry.readBinary(QStringLiteral("WindowPlacement"));
        // restoreGeometry checks the record itself and ignores one it does not understand.
        if (!placement.isEmpty())
            targets.window->restoreGeometry(placement);
        setGridHeight(targets, registry.readInteger(QStringLiteral("GridHeight")));
    } catch (const RegistryError&) {
    }
}

static void saveWindowLayout(Registry& registry, const SettingsTargets& targets)
{
    try {
        registry.openKey(SettingsKey::MainWindow, true);
        registry.writeBinary(QStringLiteral("WindowPlacement"), targets.window->saveGeometry());
        registry.writeInteger(QStringLiteral("GridHeight"), gridHeight(targets));
    } catch (const RegistryError&) {
    }
}

static void loadFonts(Registry& registry, const SettingsTargets& targets)
{
    try {
        if (!registry.openKey(SettingsKey::MainWindow, false))
            return;
        loadFont(registry, *targets.grid, QStringLiteral("ResultsFontName"),
                 QStringLiteral("ResultsFontSize"));
        loadFont(registry, *targets.catalogList, QStringLiteral("CatListFontName"),
                 QStringLiteral("CatListFontSize"));
    } catch (const RegistryError&) {
    }
}

static void saveFonts(Registry& registry, const SettingsTargets& targets)
{
    try {
        registry.openKey(SettingsKey::MainWindow, true);
        registry.writeString(QStringLiteral("ResultsFontName"), targets.grid->font().family());
        registry.writeInteger(QStringLiteral("ResultsFontSize"), pointSizeOf(*targets.grid));
        registry.writeString(QStringLiteral("CatListFontName"), targets.catalogList->font().family());
        registry.writeInteger(QStringLiteral("CatListFontSize"), pointSizeOf(*targets.catalogList));
    } catch (const RegistryError&) {
    }
}

// ---- catalog list ------------------------------------------------------------------------------

static void loadCatalogList(Registry& registry)
{
    bool displayExtensions = true;
    bool sorted = false;
    {
        if (registry.openKey(SettingsKey::CatalogList, false)) {
            const CatalogManager::BulkAdd bulk(CatalogManager::instance());
            try {
                for (int n = 0;; ++n) {
                    const FilePath path = FilePath::fromBytes(registry.readStringBytes(numbered("file", n)));
                    if (path.isEmpty())
                        break;
                    const bool selected = registry.readBool(numbered("selected", n));
                    try {
                        CatalogManager::instance().addCatalog(path, selected);
                    } catch (const TolvaneException&) {
                        // A second entry of the same name: the first one stays.
                    }
                }
            } catch (const RegistryError&) {
            }
            try {
                const bool display = registry.readBool(QStringLiteral("DisplayFileExtensions"));
                displayExtensions = display;
                sorted = registry.readBool(QStringLiteral("Sorted"));
            } catch (const RegistryError&) {
            }
        }
    }
    CatalogManager::instance().setDisplayExtensions(displayExtensions);
    CatalogManager::instance().setSorted(sorted);
}

static void saveCatalogList(Registry& registry, const SettingsTargets& targets)
{
    try {
        // The key is rebuilt whole, so no entry of a removed catalog survives.
        if (registry.keyExists(SettingsKey::CatalogList))
            registry.deleteKey(SettingsKey::CatalogList);
        registry.openKey(SettingsKey::CatalogList, true);
        const CatalogManager& manager = CatalogManager::instance();
        const QListWidget& list = *targets.catalogList;
        // Entries are numbered by what is written, not by list position: an item without a
        // catalog leaves no gap at which the next load would stop.
        int n = 0;
        for (int i = 0; i < list.count(); ++i) {
            const auto it = manager.catalogs().find(list.item(i)->text());
            if (it == manager.catalogs().end())
                continue;
            registry.writeStringBytes(numbered("file", n), it->second.getPath().bytes());
            registry.writeBool(numbered("selected", n), it->second.isSelected());
            ++n;
        }
        registry.writeBool(QStringLiteral("DisplayFileExtensions"), manager.getDisplayExtensions());
        registry.writeBool(QStringLiteral("Sorted"), manager.isSorted());
    } catch (const RegistryError&) {
    }
}

// ---- keywords ----------------------------------------------------------------------------------

namespace {

// Each box with a history and the key its list is stored under: "1" to "3" for the keyword boxes,
// "PriceFrom" and "PriceTo" for the price range's boxes.
std::vector<std::pair<QString, TKeyword*>> historyBoxes()
{
    const KeywordControls& controls = KeywordManager::controls();
    std::vector<std::pair<QString, TKeyword*>> boxes;
    for (int box = 1; box <= 3; ++box)
        boxes.emplace_back(historyKey(box), controls.keywordBoxes[box - 1]);
    const std::array<QLatin1String, 2> priceNames{QLatin1String("PriceFrom"), QLatin1String("PriceTo")};
    for (int i = 0; i < 2; ++i) {
        if (controls.priceBoxes[i])
            boxes.emplace_back(SettingsKey::History + QLatin1Char('/') + priceNames[i], controls.priceBoxes[i]);
    }
    return boxes;
}

} // namespace

static void loadKeywordHistory(Registry& registry)
{
    for (const auto& [key, box] : historyBoxes()) {
        try {
            if (!registry.openKey(key, false))
                continue;
            QList<QByteArray> items;
            for (int n = 0;; ++n) {
                const QByteArray item = registry.readStringBytes(QString::number(n));
                if (item.isEmpty())
                    break;
                items << item;
            }
            if (!items.isEmpty())
                replaceItems(*box, items);
        } catch (const RegistryError&) {
        }
        registry.closeKey();
    }
}

static void saveKeywordHistory(Registry& registry)
{
    try {
        for (const auto& [key, box] : historyBoxes()) {
            if (registry.keyExists(key))
                registry.deleteKey(key);
            registry.openKey(key, true);
            for (int n = 0; n < box->count(); ++n)
                registry.writeStringBytes(QString::number(n), itemBytes(*box, n));
            registry.closeKey();
        }
    } catch (const RegistryError&) {
    }
}

// The price range in the boxes is kept as typed, so the next start searches the same prices.
static void loadPriceRange(Registry& registry)
{
    const auto& boxes = KeywordManager::controls().priceBoxes;
    try {
        if (!boxes[0] || !boxes[1] || !registry.openKey(SettingsKey::PriceRange, false))
            return;
        boxes[0]->setEditText(registry.readString(QStringLiteral("From")));
        boxes[1]->setEditText(registry.readString(QStringLiteral("To")));
    } catch (const RegistryError&) {
    }
    registry.closeKey();
}

static void savePriceRange(Registry& registry)
{
    const auto& boxes = KeywordManager::controls().priceBoxes;
    try {
        if (!boxes[0] || !boxes[1])
            return;
        registry.openKey(SettingsKey::PriceRange, true);
        registry.writeString(QStringLiteral("From"), boxes[0]->currentText());
        registry.writeString(QStringLiteral("To"), boxes[1]->currentText());
        registry.closeKey();
    } catch (const RegistryError&) {
    }
}

namespace {

// The match-case boxes and the joins are stored alike: bools named "0", "1", ... under one key.
// Loading stops at the first value that is missing or mistyped; the ones before it stay applied.
void loadNumberedBools(Registry& registry, const QString& key, int count,
                       void (*apply)(int index, bool value))
{
    try {
        if (!registry.openKey(key, false))
            return;
        for (int i = 0; i < count; ++i)
            apply(i, registry.readBool(QString::number(i)));
    } catch (const RegistryError&) {
    }
}

template <typename Button, size_t Count>
void saveNumberedBools(Registry& registry, const QString& key, const std::array<Button*, Count>& buttons)
{
    try {
        registry.openKey(key, true);
        for (size_t i = 0; i < Count; ++i)
            registry.writeBool(QString::number(i), buttons[i]->isChecked());
    } catch (const RegistryError&) {
    }
}

} // namespace

static void loadMatchCase(Registry& registry)
{
    loadNumberedBools(registry, SettingsKey::MatchCase, 3, KeywordManager::setMatchCase);
}

static void saveMatchCase(Registry& registry)
{
    saveNumberedBools(registry, SettingsKey::MatchCase, KeywordManager::controls().matchCaseBoxes);
}

static void loadJoinOperators(Registry& registry)
{
    loadNumberedBools(registry, SettingsKey::RadioAnd, 2, KeywordManager::setJoin);
}

static void saveJoinOperators(Registry& registry)
{
    saveNumberedBools(registry, SettingsKey::RadioAnd, KeywordManager::controls().andButtons);
}

// ---- all together --------------------------------------------------------------------------------

namespace {

void closeQuietly(Registry& registry)
{
    try {
        registry.close();
    } catch (const RegistryError&) {
        // The old file stays whole; the program goes on without telling.
    }
}

} // namespace

namespace {

// A settings file too large to be read is not dropped in silence: the user learns, once, why the
// catalog list is empty and where the old file is.
void tellOfSetAsideFile()
{
    const std::optional<Registry::SetAside> setAside = Registry::takeSetAside();
    if (!setAside)
        return;
    const QString what = QStringLiteral("The settings file '%1' is larger than %2 MB, so it was not read.\n")
                             .arg(setAside->file, QString::number(Registry::MaxReadSize >> 20));
    const QString outcome =
        setAside->keptAs.isEmpty()
            ? QStringLiteral("It could not be renamed to keep it, so it is left as it is and the settings of "
                             "this session will not be saved.")
            : QStringLiteral(
                  "It is kept as '%1'.\nTolvane Desk starts with its default settings and an empty "
                  "catalog list.")
                  .arg(setAside->keptAs);
    ShowMessage(what + outcome, ApplicationTitle(), MessageIcon::Warning);
}

} // namespace

void LoadSettings(const SettingsTargets& targets)
{
    // One store for every step: the file is read once.
    {
        Registry registry;
        loadWindowLayout(registry, targets);
        loadCatalogList(registry);
        loadKeywordHistory(registry);
        loadPriceRange(registry);
        loadMatchCase(registry);
        loadJoinOperators(registry);
        loadFonts(registry, targets);
    }
    tellOfSetAsideFile();
}

void SaveSettings(const SettingsTargets& targets)
{
    // Every step writes into one store, which replaces the whole file once at the end: a kill at any
    // moment leaves the old settings or the new ones, never a mix of both.
    Registry registry;
    saveWindowLayout(registry, targets);
    saveCatalogList(registry, targets);
    saveKeywordHistory(registry);
    savePriceRange(registry);
    saveMatchCase(registry);
    saveJoinOperators(registry);
    saveFonts(registry, targets);
    closeQuietly(registry);
}

// Each step alone reads or writes the store on its own.

void LoadWindowLayout(const SettingsTargets& targets)
{
    Registry registry;
    loadWindowLayout(registry, targets);
}

void LoadCatalogList()
{
    Registry registry;
    loadCatalogList(registry);
}

void LoadKeywordHistory()
{
    Registry registry;
    loadKeywordHistory(registry);
}

void LoadMatchCase()
{
    Registry registry;
    loadMatchCase(registry);
}

void LoadJoinOperators()
{
    Registry registry;
    loadJoinOperators(registry);
}

void LoadFonts(const SettingsTargets& targets)
{
    Registry registry;
    loadFonts(registry, targets);
}

void SaveWindowLayout(const SettingsTargets& targets)
{
    Registry registry;
    saveWindowLayout(registry, targets);
    closeQuietly(registry);
}

void SaveCatalogList(const SettingsTargets& targets)
{
    Registry registry;
    saveCatalogList(registry, targets);
    closeQuietly(registry);
}

void SaveKeywordHistory()
{
    Registry registry;
    saveKeywordHistory(registry);
    closeQuietly(registry);
}

void SaveMatchCase()
{
    Registry registry;
    saveMatchCase(registry);
    closeQuietly(registry);
}

void SaveJoinOperators()
{
    Registry registry;
    saveJoinOperators(registry);
    closeQuietly(registry);
}

void SaveFonts(const SettingsTargets& targets)
{
    Registry registry;
    saveFonts(registry, targets);
    closeQuietly(registry);
}
