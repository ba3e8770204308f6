#pragma once

#include "matchprinter.h"
#include "recordmarks.h"
#include "terminalcolors.h"

#include <memory>

class SearchCommandLine;

// How tolvane-search prints its matches, decided once from the command line and the terminal:
// the layout (lines, catalog paths, JSON) and the colours, with the record marks both colour and
// JSON need.
class PrinterStyle final
{
public:
    // outputIsTerminal: whether standard output is a terminal (isatty); the environment gives TERM,
    // NO_COLOR and GREP_COLORS.
    PrinterStyle(const SearchCommandLine& commandLine, const SynonymTable& synonyms, bool outputIsTerminal);
    PrinterStyle(const PrinterStyle&) = delete;
    PrinterStyle& operator=(const PrinterStyle&) = delete;

    bool colored() const { return m_colored; }
    // The printer then refers to this style, which must outlive it.
    void apply(MatchPrinter& printer) const;

private:
    MatchPrinter::Layout m_layout = MatchPrinter::Layout::Lines;
    bool m_colored = false;
    TerminalColors m_colors;
    std::unique_ptr<RecordMarks> m_marks;
};
