#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

// A file's path as the bytes the system names the file by. A name need not be UTF-8 ("caf\xe9.txt"
// from an older system): Qt turns such bytes into U+FFFD when it makes a QString of them, and a
// path so decoded opens nothing. A FilePath keeps the bytes, opens the file by them, and shows them
// by the record text rule (UTF-8, else Windows-1252), so "caf\xe9.txt" is shown as "café.txt".
class FilePath
{
public:
    FilePath() = default;
    // A path Qt has decoded (a file dialog's, a typed one, a test's). Where the decoding replaced
    // bytes, the file's own name is looked up again in its folder; a name that cannot be found again
    // keeps the replacement, and opening it fails as the user would expect.
    // Implicit: every path Qt gives is one.
    FilePath(const QString& path);
    static FilePath fromBytes(const QByteArray& bytes);
    // A local file URL (a drop, a file dialog's): its percent-encoded bytes decoded, so nothing is lost.
    static FilePath fromUrl(const QUrl& url);

    const QByteArray& bytes() const { return m_bytes; }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    // What the user sees: the bytes read as UTF-8, else as Windows-1252.
    QString text() const;
    // The path as Qt's file classes and the libraries taking a QString open it. A name that is not
    // UTF-8 does not survive the trip, so only for paths the program made itself (its cache) or
    // for code that cannot take bytes.
    QString qtPath() const;
    // The last part, after the last "/": the file's name with its extension.
    QByteArray fileNameBytes() const;
    QString fileName() const;
    // The path from the root (taken from the working folder when relative), and the folder holding it.
    FilePath absolute() const;
    FilePath folder() const;
    // A file URL that names exactly these bytes, for the desktop.
    QUrl url() const;
    bool exists() const;

    friend bool operator==(const FilePath&, const FilePath&) = default;

private:
    static QByteArray recoverBytes(const QString& path);

    QByteArray m_bytes;
};
