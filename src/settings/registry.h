#pragma once

#include "registryerror.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <optional>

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
// is not read at all: it is renamed aside, next to where it was, so nothing in it is lost, and the
// settings start empty (takeSetAside() tells what happened, for the user). One that cannot be moved
// is left as it is, and nothing is saved over it.
//
// Text values may hold bytes that are not UTF-8 (a catalog named in an older code page): the
// StringBytes calls keep such bytes unchanged through a read and a write.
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

    // A string holding bytes that are not UTF-8 reads as their Windows-1252 characters.
    QString readString(const QString& name) const;
    // A string value as the bytes it holds; also a value written by writeStringBytes as binary data.
    QByteArray readStringBytes(const QString& name) const;
    int readInteger(const QString& name) const;
    bool readBool(const QString& name) const;
    QByteArray readBinary(const QString& name) const;

    void writeString(const QString& name, const QString& value);
    // Written so that readStringBytes gives the very bytes back: as a string when they are UTF-8.
    void writeStringBytes(const QString& name, const QByteArray& value);
    void writeInteger(const QString& name, int value);
    void writeBool(const QString& name, bool value);
    void writeBinary(const QString& name, const QByteArray& value);

    // Writes the changes to the file; throws RegistryError when the file could not be replaced.
    void close();

    // The settings file. Tests point it elsewhere; an empty path restores the user's own file.
    static QString filePath();
    static void setFilePath(const QString& path);

    // A settings file too large to be read, found since the last call: where it was, and the name it
    // was kept under beside it (empty when it could not be moved).
    struct SetAside
    {
        QString file;
        QString keptAs;
    };
    static std::optional<SetAside> takeSetAside();
    // Far more than the program writes (ten thousand catalogs take under a megabyte): a larger file is
    // garbage, and parsing it would only make every start and exit slow.
    static constexpr qint64 MaxReadSize = qint64(16) << 20;

private:
    // The file QSettings works on: the settings file itself, or a file next to it that replaces it
    // at close(), or (saved false) one that close() throws away.
    struct WorkingFile
    {
        QString path;
        QString replaces;
        bool saved = true;
    };
    explicit Registry(const WorkingFile& file);
    static WorkingFile workingFile(const QString& path);
    static QString freshReplacement(const QString& path);
    static QString escapedCopy(const QString& path);
    void discardWorkingCopy();
    void keepStrayBytes();
    QVariant value(const QString& name) const;
    [[noreturn]] static void throwMistyped(const QString& name);

    QString m_replaces; // the settings file, when QSettings works on a file next to it; else ""
    bool m_saved = true;
    QSettings m_settings;
    bool m_dirty = false;
};
