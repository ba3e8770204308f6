#pragma once

#include "catalogsections.h"
#include "conversioncache.h"
#include "filepath.h"

#include <QString>

#include <optional>

// A catalog converted to text: the text file in the cache, the catalog it came from (as it was
// then) and its sections. Kept beside the text as a small note, so the viewer can say which sheet
// a line is on and refuse a catalog that changed since.
class ConvertedCatalog final
{
public:
    QString textPath;
    ConversionCache::Key source;
    CatalogSections sections;

    // Written atomically; false when it could not be (error, when given, then says why).
    bool saveNote(QString* error = nullptr) const;
    // The note of the text at textPath; none for a text that is not in the cache or has no note.
    static std::optional<ConvertedCatalog> ofTextFile(const QString& textPath);
    static std::optional<ConvertedCatalog> ofTextFile(const FilePath& textPath)
    {
        return ofTextFile(textPath.qtPath());
    }
    // The catalog still has the size and times it had when it was converted.
    bool sourceUnchanged() const { return ConversionCache::Key::ofFile(source.path) == source; }
};
