/*
 * Builds the colours from a GREP_COLORS value, decides whether to colour at all, and wraps text in
 * SGR escapes. fromGrepColors starts from the defaults and overrides only the known capabilities
 * whose values are digits and semicolons.
 */
#include "terminalcolors.h"

#include <QList>

#include <cstring>

namespace {
// An empty value passes, and then prints that field without colour, through appendColored's empty
// case.
bool isSgr(QByteArrayView value)
{
    for (const char c : value) {
        if ((c < '0' || c > '9') && c != ';')
            return false;
    }
    return true;
}
} // namespace

TerminalColors TerminalColors::fromGrepColors(QByteArrayView setting)
{
    TerminalColors colors;
    // Example: "ms=01;32:fn=34:ne" sets match and catalog; "ne" has no '=' and is skipped, as is
    // any unknown name.
    const QList<QByteArray> entries = QByteArray(setting.data(), setting.size()).split(':');
    for (const QByteArray& entry : entries) {
        const qsizetype equals = entry.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray name = entry.first(equals);
        const QByteArray value = entry.sliced(equals + 1);
        if (!isSgr(value))
            continue;
        if (name == "ms" || name == "mt")
            colors.match = value;
        else if (name == "fn")
            colors.catalog = value;
        else if (name == "ln")
            colors.number = value;
        else if (name == "se")
            colors.separator = value;
    }
    return colors;
}

bool TerminalColors::wanted(When when, bool outputIsTerminal, const char* term, const char* noColor)
{
    switch (when) {
    case When::Always:
        return true;
    case When::Never:
        return false;
    case When::Auto:
        break;
    }
    // In Auto a non-empty NO_COLOR wins even on a terminal; an empty one counts as unset.
    if (noColor && *noColor)
        return false;
    return outputIsTerminal && term && *term && std::strcmp(term, "dumb") != 0;
}

void TerminalColors::appendColored(QByteArray& out, const QByteArray& sgr, QByteArrayView text)
{
    // Empty text gets no escapes at all, so nothing is left on the line for it.
    if (sgr.isEmpty() || text.isEmpty()) {
        out.append(text);
        return;
    }
    // As grep: the colour, then "erase to the end of the line" so a line that wraps keeps its
    // background; the same after the reset.
    out.append("\x1b[");
    out.append(sgr);
    out.append("m\x1b[K");
    out.append(text);
    out.append("\x1b[m\x1b[K");
}
