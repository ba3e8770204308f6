#pragma once

#include "tablewriter.h"

// A Word document as RTF: one table, a table row per row, caption rows in bold. Characters
// outside ASCII are written as RTF Unicode escapes, so the file itself is plain ASCII and Word
// and LibreOffice open it under a .doc name.
class RtfWriter final : public TableWriter
{
public:
    bool write(const TableSource& table, QFileDevice& file) override;
};
