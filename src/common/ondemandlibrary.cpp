/*
 * Loads one library by file name from the program's library folders, on the first resolve only,
 * with resolve and error both under one mutex. load walks the folders in order and stops at the
 * first one that holds the file, loaded or not; every failure leaves a message for the user in
 * m_error.
 */
#include "ondemandlibrary.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder of the running program, whether or not a QCoreApplication exists.
QString programFolder()
{
    // The link is resolved to the real program, so a symbolic link to it elsewhere still finds the
    // folders beside the real file.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

} // namespace

OnDemandLibrary::OnDemandLibrary(QString fileName) : m_fileName(std::move(fileName)) {}

QStringList OnDemandLibrary::folders()
{
    const QDir program(programFolder());
    QStringList found;
    // When both relative paths lead to the same folder it is kept once, so it is neither tried nor
    // named twice.
    for (const char* relative : {TOLVANE_INSTALLED_LIBRARIES, TOLVANE_BUILT_LIBRARIES}) {
        const QString folder = QDir::cleanPath(program.absoluteFilePath(QString::fromUtf8(relative)));
        if (!found.contains(folder))
            found << folder;
    }
    return found;
}

bool OnDemandLibrary::load()
{
    // One attempt only: after a failure every later call returns false and m_error keeps the first
    // reason.
    if (m_tried)
        return m_library.isLoaded();
    m_tried = true;
    QStringList looked;
    for (const QString& folder : folders()) {
        const QString path = folder + QLatin1Char('/') + m_fileName;
        // Only folders without the file are listed for the "missing" message.
        if (!QFileInfo::exists(path)) {
            looked << folder;
            continue;
        }
        m_library.setFileName(path);
        if (m_library.load())
            return true;
        // Found but refused (a library it needs is missing): that reason is the one to give.
        m_error = QStringLiteral("cannot load %1: %2").arg(path, m_library.errorString());
        return false;
    }
    m_error = QStringLiteral("%1 is missing (looked in %2); reinstall the program")
                  .arg(m_fileName, looked.join(QStringLiteral(", ")));
    return false;
}

QFunctionPointer OnDemandLibrary::resolve(const char* symbol)
{
    const std::lock_guard lock(m_mutex);
    // load runs only under m_mutex, so two threads never load at once.
    if (!load())
        return nullptr;
    if (const QFunctionPointer found = m_library.resolve(symbol))
        return found;
    // A missing symbol replaces the message but leaves the library loaded for other symbols.
    m_error = QStringLiteral("%1 lacks %2: %3")
                  .arg(m_library.fileName(), QString::fromLatin1(symbol), m_library.errorString());
    return nullptr;
}

QString OnDemandLibrary::error() const
{
    const std::lock_guard lock(m_mutex);
    return m_error;
}
