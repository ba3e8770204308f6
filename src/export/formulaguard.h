#pragma once

#include <QByteArrayView>

// Spreadsheets open CSV files and HTML tables by guessing what each cell is, and a cell that
// starts like a formula is run as one: a record "=HYPERLINK(...)" would become a live link. Such
// a cell is written with an apostrophe in front, which spreadsheets show as part of the text and
// never evaluate. A cell that only looks harmless, "   =..." or "\t=...", is guarded alike, since
// the spreadsheet drops what comes before the "=". Every other cell, a signed number such as "-5"
// included, is written as it is.
class FormulaGuard final
{
public:
    static constexpr char Prefix = '\'';

    // True when the cell starts with "=", or with "+", "-" or "@" followed by anything but a plain
    // number (digits, with "." or "," between them), once what a spreadsheet drops in front is
    // skipped: blanks, TABs and other control characters, U+FFFE and U+FFFF.
    static bool needed(QByteArrayView cell);
};
