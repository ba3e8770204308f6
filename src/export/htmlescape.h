#pragma once

#include <QByteArrayView>

// Appends UTF-8 text to out with the characters HTML reserves written as entities. Runs without
// such a character go over in one piece, so a long record costs one append. Out is anything with
// append(QByteArrayView): a QByteArray for the clipboard, a file writer's buffer.
template <typename Output>
void AppendHtmlEscaped(Output& out, QByteArrayView text)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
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
        default:
            continue;
        }
        out.append(text.sliced(run, i - run));
        out.append(QByteArrayView(entity));
        run = i + 1;
    }
    out.append(text.sliced(run));
}
