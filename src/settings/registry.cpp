#include "registry.h"

#include "settingstext.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <sys/stat.h>

#include <limits>
#include <utility>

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

bool isOversized(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > Registry::MaxReadSize;
}

// Where the settings are put together instead of the file itself, next to it so that the finished
// file can replace it in one rename.
QString replacementPath(const QString& path)
{
    return path + QStringLiteral(".new");
}

// Renames an oversized settings file to a name of its own beside it, never over another file.
// Returns the new name, or "" when it could not be moved.
QString setAside(const QString& path)
{
    for (int n = 1; n <= 100; ++n) {
        const QString keptAs = path + QStringLiteral(".too-large") +
                               (n == 1 ? QString() : QLatin1Char('.') + QString::number(n));
        if (QFileInfo::exists(keptAs))
            continue;
        // QFile::rename never replaces an existing file.
        return QFile::rename(path, keptAs) ? keptAs : QString();
    }
    return {};
}

std::optional<Registry::SetAside>& setAsideNotice()
{
    static std::optional<Registry::SetAside> notice;
    return notice;
}

QString failedToGet(const QString& name)
{
    return QStringLiteral("Failed to get data for '%1'").arg(name);
}

} // namespace

Registry::Registry() : Registry(workingFile(filePath())) {}

Registry::Registry(const WorkingFile& file)
    : m_replaces(file.replaces), m_saved(file.saved), m_settings(file.path, QSettings::IniFormat)
{
}

Registry::WorkingFile Registry::workingFile(const QString& path)
{
    if (isOversized(path)) {
        const QString keptAs = setAside(path);
        setAsideNotice() = SetAside{path, keptAs};
        // Not moved: it is not read all the same, and nothing may take its place.
        if (keptAs.isEmpty())
            return {freshReplacement(path), QString(), false};
    }
    const QString copy = escapedCopy(path);
    return copy.isEmpty() ? WorkingFile{path, QString()} : WorkingFile{copy, path};
}

QString Registry::freshReplacement(const QString& path)
{
    // A leftover of an earlier run must not be read as settings.
    QFile::remove(replacementPath(path));
    return replacementPath(path);
}

// QSettings would read bytes that are not UTF-8 as U+FFFD and write that back: a file holding
// such bytes is read from a copy that holds them as escapes instead. "" when the file needs none
// (or no copy could be written, and QSettings reads the file as it is).
QString Registry::escapedCopy(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = file.readAll();
    if (!SettingsText::hasStrayBytes(text))
        return {};
    QSaveFile copy(replacementPath(path));
    const QByteArray escaped = SettingsText::escapeStrayBytes(text);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(escaped) != escaped.size() || !copy.commit())
        return {};
    return copy.fileName();
}

// QSettings writes back every value it read: one that stands for stray bytes would become U+FFFD
// there, so it is set again as its bytes.
void Registry::keepStrayBytes()
{
    const QStringList keys = m_settings.allKeys();
    for (const QString& key : keys) {
        const QVariant v = m_settings.value(key);
        if (v.typeId() == QMetaType::QString && SettingsText::holdsStrayBytes(v.toString()))
            m_settings.setValue(key, SettingsText::valueFor(SettingsText::bytesOf(v.toString())));
    }
}

std::optional<Registry::SetAside> Registry::takeSetAside()
{
    return std::exchange(setAsideNotice(), std::nullopt);
}

void Registry::discardWorkingCopy()
{
    if (!m_replaces.isEmpty())
        QFile::remove(m_settings.fileName());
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
    return SettingsText::textOf(v.toString());
}

QByteArray Registry::readStringBytes(const QString& name) const
{
    if (!valueExists(name))
        return {};
    const QVariant v = value(name);
    if (v.typeId() == QMetaType::QString)
        return SettingsText::bytesOf(v.toString());
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    throwMistyped(name);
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

void Registry::writeStringBytes(const QString& name, const QByteArray& value)
{
    m_settings.setValue(name, SettingsText::valueFor(value));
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
    if (!m_saved) {
        // Nothing may take the place of a file that could not be kept aside: what was written goes.
        m_settings.sync();
        QFile::remove(m_settings.fileName());
        if (std::exchange(m_dirty, false))
            throw RegistryError(QStringLiteral("The settings file '%1' is left as it is").arg(filePath()));
        return;
    }
    if (!m_dirty) {
        discardWorkingCopy();
        return;
    }
    m_dirty = false;
    keepStrayBytes();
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
    if (!written || (!m_replaces.isEmpty() && ::rename(QFile::encodeName(m_settings.fileName()).constData(),
                                                       QFile::encodeName(m_replaces).constData()) != 0))
        throw RegistryError(QStringLiteral("Unable to write the settings file '%1'").arg(filePath()));
}
