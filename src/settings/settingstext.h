#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Text in the settings file that need not be UTF-8: a catalog's path is the bytes the system names
// the file by, and a file written elsewhere may hold a history item in an older code page. QSettings
// reads such bytes as U+FFFD and writes them back so, which loses them for good; these helpers carry
// them through unchanged.
//
// Each byte that is not part of a UTF-8 character stands, while the settings are read, for the lone
// surrogate U+DC00 + byte (no text holds one), written into the file's text as an escape QSettings
// understands. A value written by the program holds its bytes as a string when they are UTF-8 and
// as binary data otherwise, which QSettings keeps byte for byte.
class SettingsText
{
public:
    // The settings file's text with every value's stray bytes written as escapes; the rest as it was.
    static QByteArray escapeStrayBytes(const QByteArray& file);
    // True when the file's text needs escapeStrayBytes.
    static bool hasStrayBytes(const QByteArray& file);

    // True when a string value read from the file stands for stray bytes.
    static bool holdsStrayBytes(const QString& value);
    // The bytes a string value read from the file stands for.
    static QByteArray bytesOf(const QString& value);
    // The text a string value read from the file holds, by the record text rule: a value whose stray
    // bytes are Windows-1252 reads as the characters they are there.
    static QString textOf(const QString& value);
    // What to store for bytes so that bytesOf or the binary value gives them back unchanged.
    static QVariant valueFor(const QByteArray& bytes);
};
