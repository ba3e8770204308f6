#pragma once

#include <QColor>

// The colours of a highlighted match, on screen and on paper: a pale yellow behind the text, like
// a highlighter pen, and dark text on it whatever the row's own colours are.
inline QColor MatchHighlightColour()
{
    return QColor(0xff, 0xe0, 0x66);
}

inline QColor MatchHighlightTextColour()
{
    return QColor(0x10, 0x10, 0x10);
}

inline QColor MatchHighlightLinkColour()
{
    return QColor(0x00, 0x33, 0x99);
}
