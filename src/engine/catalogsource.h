#pragma once

#include "convertedcatalog.h"
#include "filepath.h"

#include <QString>

#include <functional>
#include <memory>

// The text file a catalog is searched in: the catalog itself when it is plain text (known by its
// first bytes, one small read), else its converted text in the cache, converted now when there is
// none for the catalog as it is. Every step after (the scan, the split scan, line numbers, the
// viewer) reads that text file.
class CatalogSource final
{
public:
    enum class Status
    {
        Ready,
        Refused, // reason() says why, in a sentence naming no catalog
        Aborted, // the progress callback said stop
    };

    // done of total bytes of the catalog read so far; false to abort the conversion.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    static CatalogSource resolve(const FilePath& path, const Progress& progress = {});

    Status status() const { return m_status; }
    const QString& reason() const { return m_reason; }
    const FilePath& scanPath() const { return m_scanPath; }
    bool isConverted() const { return m_converted != nullptr; }
    // The converted catalog; null for a text catalog.
    std::shared_ptr<const ConvertedCatalog> converted() const { return m_converted; }
    // Whether a conversion was run now (false: a text catalog, or a text reused from the cache).
    bool convertedNow() const { return m_convertedNow; }

private:
    void convert(const QString& path, const ConversionCache::Key& key, const Progress& progress);
    void refuse(const QString& reason);

    Status m_status = Status::Ready;
    QString m_reason;
    FilePath m_scanPath;
    std::shared_ptr<const ConvertedCatalog> m_converted;
    bool m_convertedNow = false;
};
