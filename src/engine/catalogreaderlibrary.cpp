#include "catalogreaderlibrary.h"

#include "catalogreader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace {

struct Loaded
{
    QLibrary library;
    TolvaneCreateCatalogReader create = nullptr;
    QString error;
    bool tried = false;
};

Loaded& loaded()
{
    static Loaded state;
    return state;
}

// The program's own folder: from /proc, so it is known without a QCoreApplication (tolvane-search).
QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

QStringList candidates()
{
    const QString folder = programFolder();
    const QString name = QStringLiteral(TOLVANE_READERS_FILE);
    // Installed: lib/<arch>/tolvane-desk beside bin/; built: the build tree's lib/tolvane-desk, two
    // folders above the programs (src/app, src/cli) and the tests (tests/<layer>).
    return {folder + QStringLiteral("/" TOLVANE_READERS_FROM_BINDIR "/") + name,
            folder + QStringLiteral("/../../lib/tolvane-desk/") + name};
}

void load()
{
    Loaded& state = loaded();
    if (state.tried)
        return;
    state.tried = true;
    QStringList errors;
    for (const QString& path : candidates()) {
        if (!QFileInfo::exists(path))
            continue;
        state.library.setFileName(path);
        if (state.library.load()) {
            state.create = reinterpret_cast<TolvaneCreateCatalogReader>(
                state.library.resolve(TOLVANE_CATALOG_READER_ENTRY));
            if (state.create)
                return;
        }
        errors << state.library.errorString();
    }
    state.error = errors.isEmpty()
                      ? QStringLiteral("%1 was not found beside the program").arg(TOLVANE_READERS_FILE)
                      : errors.join(QStringLiteral("; "));
}

} // namespace

std::unique_ptr<CatalogReader> CatalogReaderLibrary::createReader()
{
    load();
    return std::unique_ptr<CatalogReader>(loaded().create ? loaded().create() : nullptr);
}

QString CatalogReaderLibrary::error()
{
    return loaded().error;
}

bool CatalogReaderLibrary::isLoaded()
{
    return loaded().create != nullptr;
}
