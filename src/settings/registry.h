#pragma once

#include "registryerror.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

// The program's per-user settings: an INI file in the user's config folder (organisation
// "Fenwarde", application "TolvaneDesk"), seen as keys holding typed values. Paths are relative to
// the program's root and use "/" between key levels ("Keywords/History/1").
//
// The file holds only text, so a value's type is how it reads: a string is any text, an integer
// or bool a signed 32-bit decimal number (a bool is true when not 0 and is written as 1 or 0), a
// binary value a byte array. Reads of a missing or mistyped integer or bool throw RegistryError;
// a missing string reads as "", a missing binary value as no bytes.
//
// Writes collect in memory and reach the file at close(), in one atomic replacement of the whole
// file, so a failed write never leaves half a file behind. A file far larger than the program writes
// is not read at all (it reads as empty), and the first close() replaces it.
class Registry final
{
public:
    Registry();
    // Writes what close() did not; a failure here goes unreported, so callers that care call close().
    ~Registry();
    Q_DISABLE_COPY_MOVE(Registry)

    // Makes path the current key. Without canCreate a key holding no values gives false. A key
    // comes into being with its first value, so opening one to write always succeeds.
    bool openKey(const QString& path, bool canCreate);
    void closeKey();
    bool keyExists(const QString& path);
    // Removes the key with every value and key below it.
    void deleteKey(const QString& path);
    bool valueExists(const QString& name) const;

    QString readString(const QString& name) const;
    int readInteger(const QString& name) const;
    bool readBool(const QString& name) const;
    QByteArray readBinary(const QString& name) const;

    void writeString(const QString& name, const QString& value);
    void writeInteger(const QString& name, int value);
    void writeBool(const QString& name, bool value);
    void writeBinary(const QString& name, const QByteArray& value);

    // Writes the changes to the file; throws RegistryError when the file could not be replaced.
    void close();

    // The settings file. Tests point it elsewhere; an empty path restores the user's own file.
    static QString filePath();
    static void setFilePath(const QString& path);

private:
    static QString freshReplacement(const QString& path);
    QVariant value(const QString& name) const;
    [[noreturn]] static void throwMistyped(const QString& name);

    QString m_oversized; // the settings file, when it is too large to read; else ""
    QSettings m_settings;
    bool m_dirty = false;
};
