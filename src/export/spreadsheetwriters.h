#pragma once

#include <QString>

#include <memory>

class TableWriter;

// The .xls and .xlsx writers. They need libgsf and libxlsxwriter (and glib, libxml2, zlib... under
// those), so they live in a library of their own, libtolvane-spreadsheet.so, loaded the first time a
// workbook is written: a search that saves nothing, or saves text, never loads any of it.
class SpreadsheetWriters final
{
public:
    enum class Kind
    {
        Xls = 1,
        Xlsx = 2
    };

    // A new writer of that kind; nullptr with *error set when the library cannot be loaded.
    static std::unique_ptr<TableWriter> create(Kind kind, QString* error);

    // The library's file name, and the name of the function in it that makes a writer:
    // TableWriter* (int kind), the kind as above, the caller owning the writer.
    static constexpr const char* LibraryFileName = "libtolvane-spreadsheet.so";
    static constexpr const char* FactoryName = "tolvane_new_spreadsheet_writer";
};
