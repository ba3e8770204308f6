#pragma once

#include "catalogscan.h"

#include <QString>

#include <chrono>

class CatalogFile;

// How the search of one catalog of a run ended, as the run reports it to its client.
struct CatalogOutcome
{
    enum class Kind
    {
        Searched,   // read to its end (scan says what it met: a read error, a change, long lines)
        Unopenable, // the file could not be opened: file says why
        Refused,    // a workbook, PDF or compressed catalog that cannot be read: reason says why
        Aborted,    // the user aborted in the middle of it: nothing of it counts
    };

    Kind kind = Kind::Searched;
    ScanReport scan;
    // Its conversion (when it had one made now) and its reading: since the catalog before it was
    // done with, for catalogs read ahead are read meanwhile.
    std::chrono::nanoseconds time{0};
    bool throughIndex = false;
    QString reason;
    const CatalogFile* file = nullptr; // Searched and Unopenable: valid only during the call
};
