#pragma once

#include <QString>

#include <memory>

class CatalogReader;

// Loads the catalog readers, the module that links libarchive, poppler and libgsf, the first
// time a catalog needs them: a search of text catalogs never loads those libraries (OnDemandLibrary
// finds it beside the program, built or installed).
class CatalogReaderLibrary final
{
public:
    // A new reader; null when the module cannot be loaded (error() then says why).
    static std::unique_ptr<CatalogReader> createReader();
    static QString error();
};
