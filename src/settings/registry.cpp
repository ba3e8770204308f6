#include "registry.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <sys/stat.h>

#include <limits>

namespace {

QString& overriddenPath()
{
    static QString path;
    return path;
}

// Which file is at path now: a successful save puts a new file (a new inode) in place of the old.
struct FileIdentity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const QString& path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino};
}

// Far more than the program writes (ten thousand catalogs take under a megabyte): a larger file is
// garbage, and parsing it would only make every start and exit slow.
constexpr qint64 MaxReadSize = qint64(16) << 20;

// The settings file when it is too large to be read, else "".
QString oversized(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > MaxReadSize ? path : QString();
}

// Where the settings are put together instead of an oversized file, next to it so that the finished
// file can replace it in one rename.
QString replacementPath(const QString& path)
{
    return path + QStringLiteral(".new");
}

QString failedToGet(const QString& name)
{
    return QStringLiteral("Failed to get data for '%1'").arg(name);
}

} // namespace

Registry::Registry()
    : m_oversized(oversized(filePath())),
      m_settings(m_oversized.isEmpty() ? filePath() : freshReplacement(m_oversized), QSettings::IniFormat)
{
}

QString Registry::freshReplacement(const QString& path)
{
    // A leftover of an earlier run must not be read as settings.
    QFile::remove(replacementPath(path));
    return replacementPath(path);
}

Registry::~Registry()
{
    try {
        close();
    } catch (const RegistryError&) {
        // Nobody is left to tell; the old file is still in place.
    }
}

QString Registry::filePath()
{
    if (!overriddenPath().isEmpty())
        return overriddenPath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Fenwarde/TolvaneDesk.ini");
}

void Registry::setFilePath(const QString& path)
{
    overriddenPath() = path;
}

bool Registry::openKey(const QString& path, bool canCreate)
{
    closeKey();
    if (!canCreate && !keyExists(path))
        return false;
    m_settings.beginGroup(path);
    return true;
}

void Registry::closeKey()
{
    while (!m_settings.group().isEmpty())
        m_settings.endGroup();
}

bool Registry::keyExists(const QString& path)
{
    // Paths are always taken from the root, whatever key is open.
    const QString open = m_settings.group();
    closeKey();
    m_settings.beginGroup(path);
    const bool exists = !m_settings.allKeys().isEmpty();
    m_settings.endGroup();
    if (!open.isEmpty())
        m_settings.beginGroup(open);
    return exists;
}

void Registry::deleteKey(const QString& path)
{
    const QString open = m_settings.group();
    closeKey();
    m_settings.remove(path);
    m_dirty = true;
    if (!open.isEmpty())
        m_settings.beginGroup(open);
}

bool Registry::valueExists(const QString& name) const
{
    return m_settings.contains(name);
}

QVariant Registry::value(const QString& name) const
{
    return m_settings.value(name);
}

void Registry::throwMistyped(const QString& name)
{
    throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
}

QString Registry::readString(const QString& name) const
{
    if (!valueExists(name))
        return {};
    const QVariant v = value(name);
    // An unquoted text with a comma reads back as a list, and @ByteArray(...) as binary data:
    // neither is a string this program wrote.
    if (v.typeId() != QMetaType::QString)
        throwMistyped(name);
    return v.toString();
}

int Registry::readInteger(const QString& name) const
{
    if (!valueExists(name))
        throw RegistryError(failedToGet(name));
    const QVariant v = value(name);
    bool ok = false;
    qlonglong number = 0;
    switch (v.typeId()) {
    case QMetaType::QString:
        number = v.toString().trimmed().toLongLong(&ok, 10);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = v.toLongLong(&ok);
        break;
    default:
        break;
    }
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        throwMistyped(name);
    return int(number);
}

bool Registry::readBool(const QString& name) const
{
    return readInteger(name) != 0;
}

QByteArray Registry::readBinary(const QString& name) const
{
    if (!valueExists(name))
        return {};
    const QVariant v = value(name);
    if (v.typeId() != QMetaType::QByteArray)
        throwMistyped(name);
    return v.toByteArray();
}

void Registry::writeString(const QString& name, const QString& value)
{
    m_settings.setValue(name, value);
    m_dirty = true;
}

void Registry::writeInteger(const QString& name, int value)
{
    m_settings.setValue(name, value);
    m_dirty = true;
}

void Registry::writeBool(const QString& name, bool value)
{
    writeInteger(name, value ? 1 : 0);
}

void Registry::writeBinary(const QString& name, const QByteArray& value)
{
    m_settings.setValue(name, value);
    m_dirty = true;
}

void Registry::close()
{
    closeKey();
    if (!m_dirty)
        return;
    m_dirty = false;
    // QSettings replaces the file through a temporary one; when that fails the old file stays
    // whole. Its status keeps the first problem it met, so after a format error in the old text
    // only a new file in place tells that the write went through.
    const QSettings::Status before = m_settings.status();
    const FileIdentity old = identityOf(m_settings.fileName());
    m_settings.sync();
    const QSettings::Status after = m_settings.status();
    const bool written =
        after == QSettings::NoError || (before == QSettings::FormatError && after == QSettings::FormatError &&
                                        identityOf(m_settings.fileName()) != old);
    if (!written || (!m_oversized.isEmpty() && ::rename(QFile::encodeName(m_settings.fileName()).constData(),
                                                        QFile::encodeName(m_oversized).constData()) != 0))
        throw RegistryError(QStringLiteral("Unable to write the settings file '%1'").arg(filePath()));
}
