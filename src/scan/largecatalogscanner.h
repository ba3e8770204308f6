#pragma once

#include "catalogscan.h"
#include "filepath.h"

#include <array>

class CatalogFile;
class RegularExpression;
class ScanSink;

// Scans a catalog that a list scan reads on the calling thread (one large enough to be read on every
// core) some way of its own, with the same sink calls and report as ScanCatalog gives: the index
// layer reads only the parts of an indexed catalog that can hold a match.
class LargeCatalogScanner
{
public:
    virtual ~LargeCatalogScanner();

    // file is the catalog at path, opened just now (at its start).
    virtual ScanReport scan(const FilePath& path, const CatalogFile& file, const ScanOptions& options,
                            const std::array<RegularExpression*, 3>& exprSlots, ScanSink& sink) = 0;
};
