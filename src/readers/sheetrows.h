#pragma once

#include <QtGlobal>

class SheetRow;

// Where a sheet's rows go, as they are read.
class SheetRows
{
public:
    virtual ~SheetRows() = default;
    // A row begins, its number given or not (numbered); false: stop.
    virtual bool begin(bool numbered, qint64 number) = 0;
    // It ends with these cells; false: stop.
    virtual bool end(SheetRow& row) = 0;
};
