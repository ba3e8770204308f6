#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// What text a run of catalog bytes holds. One rule serves showing, matching, saving, the synonyms
// file and command-line arguments: bytes that are valid UTF-8 are UTF-8; bytes that are not are
// Windows-1252, decoded character by character. Windows-1252 leaves five bytes without a
// character; they become the C1 control of the same number, so no byte is ever replaced or lost.
class RecordText
{
public:
    static QString decode(QByteArrayView bytes);
    // True when the bytes are valid UTF-8 (as QByteArrayView::isValidUtf8, several times faster on the
    // mostly-ASCII records of a catalog: the scan asks it of every record it tests).
    static bool isUtf8(QByteArrayView bytes);
    // The same check as built for any processor (isUtf8 takes a vector build where it can); for tests.
    static bool isUtf8Baseline(QByteArrayView bytes);
    // The bytes of the UTF-8 character starting at p (a valid sequence), 0 for a byte that starts none.
    static int characterLength(const char* p, const char* end);
    // The Windows-1252 reading alone, whatever the bytes are.
    static QString decodeWindows1252(QByteArrayView bytes);
    // The Windows-1252 reading written as UTF-8 into *utf8 (replacing its content): the text the
    // keywords are matched against when the bytes are not UTF-8.
    static void windows1252ToUtf8(QByteArrayView bytes, QByteArray* utf8);
    // The bytes' text as UTF-8: the bytes themselves when they are UTF-8.
    static QByteArray toUtf8(QByteArrayView bytes);
    // The same as a view: bytes themselves when they are UTF-8, else their text written into
    // *buffer (valid until buffer changes).
    // Inline: the scan asks it of every record it tests as text.
    static QByteArrayView asUtf8(QByteArrayView bytes, QByteArray* buffer)
    {
        if (isUtf8(bytes))
            return bytes;
        windows1252ToUtf8(bytes, buffer);
        return *buffer;
    }
    // The character a single Windows-1252 byte stands for.
    static char16_t windows1252Char(unsigned char byte);
    // Back to Windows-1252 bytes; false when text holds a character that code page lacks.
    static bool encodeWindows1252(QStringView text, QByteArray* bytes);
};
