#pragma once

#include <QColor>

// The colours of a highlighted match, on screen and on paper: an amber behind the text, like
// a highlighter pen, and dark text on it whatever the row's own colours are.
inline QColor MatchHighlightColour()
{
    return QColor(0xff, 0xc4, 0x3d);
}

inline QColor MatchHighlightTextColour()
{
    return QColor(0x10, 0x10, 0x10);
}

inline QColor MatchHighlightLinkColour()
{
    return QColor(0x00, 0x33, 0x99);
}
