/*
 * Opens the spreadsheet library only once, on the first call, through a function-local static. Its
 * factory is looked up again on every call. A null writer sets *error: the fixed message if the
 * factory was found, otherwise the library's own error.
 */
#include "spreadsheetwriters.h"

#include "ondemandlibrary.h"
#include "tablewriter.h"

std::unique_ptr<TableWriter> SpreadsheetWriters::create(Kind kind, QString* error)
{
    static OnDemandLibrary library{QString::fromLatin1(LibraryFileName)};
    using Factory = TableWriter* (*)(int);
    const auto factory = reinterpret_cast<Factory>(library.resolve(FactoryName));
    TableWriter* writer = factory ? factory(int(kind)) : nullptr;
    if (!writer)
        *error = factory ? QStringLiteral("no writer of that kind") : library.error();
    return std::unique_ptr<TableWriter>(writer);
}
