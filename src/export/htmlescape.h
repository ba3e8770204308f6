#pragma once

#include <QByteArrayView>

// Appends UTF-8 text to out with the characters HTML reserves written as entities. A control
// character, which a page may not hold (NUL, ESC, ...), is written as its visible stand-in from
// the Control Pictures block (U+2400 + code, U+2421 for DEL), so the page stays valid and the
// character is still seen; TAB, LF and CR stay. Runs without such a character go over in one
// piece, so a long record costs one append. Out is anything with append(QByteArrayView): a
// QByteArray for the clipboard, a file writer's buffer.
template <typename Output> void AppendHtmlEscaped(Output& out, QByteArrayView text)
{
    qsizetype run = 0;
    char picture[3] = {'\xE2', '\x90', 0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        QByteArrayView entity;
        const char c = text[i];
        switch (c) {
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '&':
            entity = "&amp;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\t':
        case '\n':
        case '\r':
            continue;
        default:
            if ((c >= 0 && c < 0x20) || c == 0x7F) {
                picture[2] = c == 0x7F ? char(0xA1) : char(0x80 + c);
                entity = QByteArrayView(picture, 3);
                break;
            }
            continue;
        }
        out.append(text.sliced(run, i - run));
        out.append(entity);
        run = i + 1;
    }
    out.append(text.sliced(run));
}
