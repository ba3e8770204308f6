#pragma once

#include "catalogscan.h"
#include "filepath.h"
#include "indexlayout.h"
#include "largecatalogscanner.h"

#include <QString>

#include <array>
#include <atomic>

class CatalogIndex;
class IndexQuery;
class RegularExpression;
class ScanSink;

// Where the indexes of catalogs are kept, and when one is used or made.
struct IndexSettings
{
    QString folder;  // the folder of the indexes (the program's cache folder)
    bool use = true; // search through an index where one fits
    // A catalog smaller than this is searched so fast that an index gains nothing.
    qint64 smallestCatalog = qint64(32) << 20;
    // A catalog changed this recently is not indexed yet: a file's times have a coarse grain, so a
    // write right after the index was made could leave them as the index has them.
    qint64 settleNanoseconds = 2'000'000'000;
    IndexLayout layout;
};

// The indexes of the catalogs, one file each in the settings' folder, named after the catalog's
// resolved path and reading rules and holding which version of the catalog it was made from. A
// search goes through a catalog's index when the index fits the catalog as it is now, the rows it
// reads are whole, and it narrows the search enough to gain; any other index (of another version of
// the catalog, of another version of the program) is ignored, and replaced when the catalog is
// indexed again. A damaged one is removed, so the catalog wants an index again.
class IndexStore final : public LargeCatalogScanner
{
public:
    explicit IndexStore(IndexSettings settings);

    const IndexSettings& settings() const { return m_settings; }
    QString indexPathFor(const FilePath& catalog, const ScanOptions& options) const;

    // Scans the catalog at path, opened just now as file: through its index when that fits and
    // gains, else in full (ScanCatalog). The same sink calls and report either way.
    ScanReport scan(const FilePath& path, const CatalogFile& file, const ScanOptions& options,
                    const std::array<RegularExpression*, 3>& exprSlots, ScanSink& sink) override;
    // Whether the last scan went through the index.
    bool lastScanIndexed() const { return m_lastIndexed; }

    // Whether the catalog at path, open at fd, has an index that fits it and is whole (every row checked).
    bool hasIndex(const FilePath& path, int fd, const ScanOptions& options) const;
    // Whether the catalog at path, open at fd, is large enough to gain from an index, settled, and
    // has none that fits it.
    bool wantsIndex(const FilePath& path, int fd, const ScanOptions& options) const;
    // Makes the catalog's index now and writes it (atomically); true when it was written. stop: set
    // from another thread to give up. writeError: why the index could not be written (the folder
    // or the file could not be made, a write failed), or empty when it was not for that.
    bool build(const FilePath& path, const ScanOptions& options, const std::atomic<bool>* stop = nullptr,
               QString* writeError = nullptr) const;
    // Builds it once the catalog has settled, waiting for that if it changed just now.
    bool buildWhenSettled(const FilePath& path, const ScanOptions& options,
                          QString* writeError = nullptr) const;

private:
    static bool rowsDamaged(CatalogIndex& index, const QString& indexPath, const IndexQuery& query);
    // How long, in nanoseconds, a catalog changed at changed must still wait to be indexed.
    qint64 unsettledFor(qint64 changed) const;

    IndexSettings m_settings;
    bool m_lastIndexed = false;
};
