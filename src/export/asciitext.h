#pragma once

#include <QByteArrayView>

// Text whose every byte is below 0x80 reads alike in UTF-8, Latin-1 and Windows-1252, so the
// writers copy it as it is instead of decoding it.
class AsciiText final
{
public:
    // A loop the compiler vectorises: records are checked whole, at memory speed.
    static bool is(QByteArrayView bytes)
    {
        unsigned char any = 0;
        for (const char c : bytes)
            any |= static_cast<unsigned char>(c);
        return any < 0x80;
    }
};
