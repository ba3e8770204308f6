#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The colours of tolvane-search's printed matches, in the GREP_COLORS way: SGR parameters for the
// text that made a record match (ms), the catalog name (fn), the numbers (ln) and the tabs between
// the fields (se). The defaults are grep's; GREP_COLORS may set others, so a user's colours are the
// same in both.
class TerminalColors final
{
public:
    enum class When
    {
        Auto,
        Always,
        Never
    };

    QByteArray match = "01;31";
    QByteArray catalog = "35";
    QByteArray number = "32";
    QByteArray separator = "36";

    // The defaults with the capabilities of a GREP_COLORS value over them ("ms=01;32:fn=34"; "mt"
    // sets ms too). Anything but digits and ";" in a value is ignored: it is written to the terminal.
    static TerminalColors fromGrepColors(QByteArrayView setting);

    // Whether to colour: Auto colours only a terminal that is not "dumb", and not when NO_COLOR
    // is set; Always and Never are what they say.
    static bool wanted(When when, bool outputIsTerminal, const char* term, const char* noColor);

    // Appends text in the colour given by its SGR parameters (no colour when they are empty).
    static void appendColored(QByteArray& out, const QByteArray& sgr, QByteArrayView text);
};
