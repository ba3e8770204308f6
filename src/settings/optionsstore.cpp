/*
 * Copies the options dialog's settings between the settings store and the places that hold them:
 * the catalog class, the conversion cache, the keyword manager and the results class. Reading
 * opens each of the three keys only if it already holds values. It applies values one at a time,
 * so a failing read keeps the values applied before it and skips the rest of that group. Writing
 * opens each key for creation and sends everything to the file in one close() at the end.
 */
#include "optionsstore.h"

#include "catalog.h"
#include "conversioncache.h"
#include "keywordmanager.h"
#include "registry.h"
#include "results.h"
#include "settingskeys.h"
#include "tkeyword.h"

#include <QFontInfo>

namespace {

const TKeyword& firstKeywordBox()
{
    // Dereferences the first keyword box pointer, so the keyword controls must be set up before
    // options are written.
    return *KeywordManager::controls().keywordBoxes[0];
}

int keywordPointSize()
{
    const QFont font = firstKeywordBox().font();
    // A font set in pixels has a point size of -1, so the size it is drawn at is stored instead.
    return font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
}

void readCatalogOptions(Registry& registry)
{
    if (!registry.openKey(SettingsKey::Catalogs, false))
        return;
    try {
        Catalog::setMaxLineLength(registry.readInteger(QStringLiteral("LineMaxSize")));
        Catalog::setRefreshRate(registry.readInteger(QStringLiteral("SearchRefreshRate")));
        // Keeps only the low 16 bits. For example, a stored 0x1000A becomes 0x000A. Writing masks
        // the same way.
        Catalog::setLineDelimiter(registry.readInteger(QStringLiteral("LineDelimiter")) & 0xFFFF);
        ConversionCache::setLimitMegabytes(registry.readInteger(QStringLiteral("ConversionCacheMB")));
        Catalog::setIndexing(registry.readBool(QStringLiteral("IndexCatalogs")));
    } catch (const OptionsExceededException&) {
    } catch (const RegistryError&) {
    }
    // Also runs after a caught failure, so the next group's openKey starts from the root.
    registry.closeKey();
}

void readKeywordOptions(Registry& registry)
{
    if (!registry.openKey(SettingsKey::Keywords, false))
        return;
    try {
        const QString name = registry.readString(QStringLiteral("FontName"));
        const int size = registry.readInteger(QStringLiteral("FontSize"));
        const int charset = registry.readInteger(QStringLiteral("FontCharset"));
        // An out-of-range size throws, so neither the font nor the history limit after it is
        // applied.
        if (size < 1 || size > MaxKeywordFontSize)
            throw RegistryError(QStringLiteral("Font size out of range"));
        KeywordManager::setKeywordFont(name, size, charset);
        KeywordManager::setHistoryMax(registry.readInteger(QStringLiteral("HistoryListMax")));
    } catch (const RegistryError&) {
    }
    registry.closeKey();
}

void readResultsOptions(Registry& registry)
{
    if (!registry.openKey(SettingsKey::Results, false))
        return;
    try {
        Results::saveSearchInfo = registry.readBool(QStringLiteral("Info"));
        Results::saveResultNumber = registry.readBool(QStringLiteral("Num"));
        Results::saveFileName = registry.readBool(QStringLiteral("File"));
    } catch (const RegistryError&) {
    }
    registry.closeKey();
}

} // namespace

void ReadOptionsFromStore()
{
    Registry registry;
    readCatalogOptions(registry);
    readKeywordOptions(registry);
    readResultsOptions(registry);
}

void WriteOptionsToStore()
{
    Registry registry;
    // openKey closes the open key first, so no closeKey is needed between the groups.
    registry.openKey(SettingsKey::Catalogs, true);
    registry.writeInteger(QStringLiteral("LineMaxSize"), Catalog::maxLineLength());
    registry.writeInteger(QStringLiteral("SearchRefreshRate"), Catalog::refreshRate());
    registry.writeInteger(QStringLiteral("LineDelimiter"), Catalog::lineDelimiter() & 0xFFFF);
    registry.writeInteger(QStringLiteral("ConversionCacheMB"), ConversionCache::limitMegabytes());
    registry.writeBool(QStringLiteral("IndexCatalogs"), Catalog::indexing());

    registry.openKey(SettingsKey::Keywords, true);
    registry.writeString(QStringLiteral("FontName"), firstKeywordBox().font().family());
    registry.writeInteger(QStringLiteral("FontSize"), keywordPointSize());
    registry.writeInteger(QStringLiteral("FontCharset"), KeywordManager::keywordCharset() & 0xFF);
    registry.writeInteger(QStringLiteral("HistoryListMax"), firstKeywordBox().maxVisibleItems());

    registry.openKey(SettingsKey::Results, true);
    registry.writeBool(QStringLiteral("Info"), Results::saveSearchInfo);
    registry.writeBool(QStringLiteral("Num"), Results::saveResultNumber);
    registry.writeBool(QStringLiteral("File"), Results::saveFileName);
    // Throws RegistryError when the file cannot be replaced; the old file then stays whole.
    registry.close();
}
