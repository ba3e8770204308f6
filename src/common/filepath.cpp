/*
 * Keeps a path as raw bytes, so names that are invalid in the locale's encoding survive a round
 * trip through Qt. Building a FilePath from a QString encodes the text. When that text holds
 * U+FFFD and the encoded path does not exist, the bytes are rebuilt by scanning each folder for
 * the single entry that decodes to the same text.
 */
#include "filepath.h"

#include "recordtext.h"

#include <QFile>
#include <QUrl>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

bool existsAt(const QByteArray& bytes)
{
    struct stat status;
    // Uses lstat, so a dangling symbolic link still counts as present. An empty prefix means the
    // current folder.
    return ::lstat(bytes.isEmpty() ? "." : bytes.constData(), &status) == 0;
}

// The one entry of folder whose name Qt decodes to name; empty when there is none or more than one.
QByteArray entryDecodedAs(const QByteArray& folder, const QString& name)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.isEmpty() ? "." : folder.constData()),
                                                  ::closedir);
    if (!dir)
        return {};
    QByteArray found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray entryName(entry->d_name);
        if (QFile::decodeName(entryName) == name) {
            found = entryName;
            ++matches;
        }
    }
    // When two entries decode to the same text the match is ambiguous, so neither is taken.
    return matches == 1 ? found : QByteArray();
}

} // namespace

FilePath::FilePath(const QString& path) : m_bytes(QFile::encodeName(path))
{
    // U+FFFD is all Qt leaves of bytes it could not decode (and rarely a name's own character).
    if (path.contains(QChar::ReplacementCharacter) && !existsAt(m_bytes))
        m_bytes = recoverBytes(path);
}

QString FilePath::qtPath() const
{
    return QFile::decodeName(m_bytes);
}

FilePath FilePath::fromBytes(const QByteArray& bytes)
{
    FilePath path;
    path.m_bytes = bytes;
    return path;
}

FilePath FilePath::fromUrl(const QUrl& url)
{
    return fromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QByteArray FilePath::recoverBytes(const QString& path)
{
    // Part by part from the root, each part that does not exist as decoded found again in its folder.
    QByteArray bytes = path.startsWith(QLatin1Char('/')) ? QByteArray("/") : QByteArray();
    // Empty parts are dropped, so "a//b/" is rebuilt as "a/b". A part is searched for only when it
    // holds U+FFFD and is missing as encoded.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QByteArray part = QFile::encodeName(parts[i]);
        if (parts[i].contains(QChar::ReplacementCharacter) && !existsAt(bytes + part)) {
            const QByteArray found = entryDecodedAs(bytes, parts[i]);
            if (found.isEmpty())
                return QFile::encodeName(path);
            part = found;
        }
        bytes += part;
        if (i + 1 < parts.size())
            bytes += '/';
    }
    return bytes;
}

QString FilePath::text() const
{
    return RecordText::decode(m_bytes);
}

QByteArray FilePath::fileNameBytes() const
{
    // With no slash, lastIndexOf gives -1, so the whole path becomes the name. A trailing slash
    // gives an empty name.
    return m_bytes.mid(m_bytes.lastIndexOf('/') + 1);
}

QString FilePath::fileName() const
{
    return RecordText::decode(fileNameBytes());
}

FilePath FilePath::absolute() const
{
    if (m_bytes.startsWith('/'))
        return *this;
    // getcwd allocates its own buffer here, which is released with free. If getcwd fails, the
    // relative path is returned unchanged.
    const std::unique_ptr<char, void (*)(void*)> folder(::getcwd(nullptr, 0), ::free);
    if (!folder)
        return *this;
    QByteArray bytes(folder.get());
    if (!bytes.endsWith('/'))
        bytes += '/';
    return fromBytes(bytes + m_bytes);
}

FilePath FilePath::folder() const
{
    const QByteArray whole = absolute().bytes();
    const qsizetype slash = whole.lastIndexOf('/');
    // An entry directly under the root, as in "/etc", gives "/".
    return fromBytes(slash <= 0 ? QByteArray("/") : whole.left(slash));
}

QUrl FilePath::url() const
{
    // Every byte except "/" and URL-unreserved characters is percent-escaped, so undecodable names
    // reach the URL intact.
    return QUrl::fromEncoded("file://" + absolute().bytes().toPercentEncoding("/"), QUrl::StrictMode);
}

bool FilePath::exists() const
{
    struct stat status;
    return !m_bytes.isEmpty() && ::stat(m_bytes.constData(), &status) == 0;
}
