// The entry of libtolvane-spreadsheet.so, the library SpreadsheetWriters loads on demand.
#include "spreadsheetwriters.h"
#include "xlsxworkbookwriter.h"
#include "xlswriter.h"

extern "C" Q_DECL_EXPORT TableWriter* tolvane_new_spreadsheet_writer(int kind)
{
    switch (SpreadsheetWriters::Kind(kind)) {
    case SpreadsheetWriters::Kind::Xls:
        return new XlsWriter;
    case SpreadsheetWriters::Kind::Xlsx:
        return new XlsxWorkbookWriter;
    }
    return nullptr;
}
