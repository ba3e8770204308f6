#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>

#include <mutex>

// A shared library of the program's own that is loaded only when something first needs it (the
// spreadsheet writers, the readers of workbooks and archives), so that a run which never needs it
// never pays for loading it nor for the libraries it pulls in. It is looked for beside the program:
// where `install` and the Debian package put it (lib/tolvane-desk next to bin/) and where the build
// tree puts it (build/lib/tolvane-desk, as seen from build/src/<layer>/ and build/tests/<layer>/).
// Safe to use from several threads; the library stays loaded until the program ends.
class OnDemandLibrary final
{
public:
    // fileName: the library's file name, e.g. "libtolvane-spreadsheet.so".
    explicit OnDemandLibrary(QString fileName);
    OnDemandLibrary(const OnDemandLibrary&) = delete;
    OnDemandLibrary& operator=(const OnDemandLibrary&) = delete;

    // The address of symbol, the library loaded on the first call; nullptr when the library or the
    // symbol cannot be had: error() then says why, in words for the user.
    QFunctionPointer resolve(const char* symbol);
    QString error() const;

    // The folders the program's own libraries are looked for in, in order.
    static QStringList folders();

private:
    bool load();

    const QString m_fileName;
    mutable std::mutex m_mutex;
    QLibrary m_library;
    bool m_tried = false;
    QString m_error;
};
