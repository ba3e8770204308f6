/*
 * Settles once, from the command line, the environment and whether standard output is a terminal,
 * the layout, the colours and whether record marks are built. apply then gives a MatchPrinter
 * pointers into this object, so the style must live as long as the printer.
 */
#include "printerstyle.h"

#include "searchcommandline.h"

#include <cstdlib>

PrinterStyle::PrinterStyle(const SearchCommandLine& commandLine, const SynonymTable& synonyms,
                           bool outputIsTerminal)
{
    // --json takes precedence over -l; with neither, the layout stays Lines.
    if (commandLine.json)
        m_layout = MatchPrinter::Layout::Json;
    else if (commandLine.filesWithMatches)
        m_layout = MatchPrinter::Layout::CatalogPaths;
    // JSON is for programs: never coloured.
    m_colored = m_layout != MatchPrinter::Layout::Json &&
                TerminalColors::wanted(commandLine.color, outputIsTerminal, std::getenv("TERM"),
                                       std::getenv("NO_COLOR"));
    if (m_colored) {
        const char* grepColors = std::getenv("GREP_COLORS");
        m_colors = TerminalColors::fromGrepColors(grepColors ? grepColors : "");
    }
    // Marks cost a second look at every printed record: only when something shows them.
    if (m_layout == MatchPrinter::Layout::Json || (m_colored && m_layout == MatchPrinter::Layout::Lines))
        m_marks = std::make_unique<RecordMarks>(commandLine.keywordSnapshot(), synonyms);
}

void PrinterStyle::apply(MatchPrinter& printer) const
{
    printer.setLayout(m_layout);
    // Colours are passed only when colouring is on; marks are null when they were not built.
    printer.setColors(m_colored ? &m_colors : nullptr);
    printer.setMarks(m_marks.get());
}
