/*
 * Creates catalog readers from a module loaded once, on first use, through one shared
 * OnDemandLibrary; the entry point is resolved again for each reader asked for.
 */
#include "catalogreaderlibrary.h"

#include "catalogreader.h"
#include "ondemandlibrary.h"

namespace {

OnDemandLibrary& readers()
{
    static OnDemandLibrary library(QStringLiteral("libtolvane_readers.so"));
    return library;
}

} // namespace

std::unique_ptr<CatalogReader> CatalogReaderLibrary::createReader()
{
    const auto create = reinterpret_cast<TolvaneCreateCatalogReader>(readers().resolve(TOLVANE_CATALOG_READER_ENTRY));
    // An entry point that cannot be resolved gives a null reader, and error() then reports the
    // library's reason.
    return std::unique_ptr<CatalogReader>(create ? create() : nullptr);
}

QString CatalogReaderLibrary::error()
{
    return readers().error();
}
