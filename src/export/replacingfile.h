#pragma once

#include "filepath.h"

#include <QFile>
#include <QString>

// The file a save writes. A regular file (or a name not yet taken) is written beside itself under
// a temporary name that replaces it only once every byte is on the disk: a failed save never costs
// the old file. The replacement keeps the old file's mode (and its owner where the system lets
// it); a name that is a symbolic link has its target replaced. A named pipe, a terminal or another
// character device is not a file to replace: it is opened and written through, as a shell's ">"
// does, so "--save /dev/null" never removes the system's /dev/null.
class ReplacingFile final
{
public:
    explicit ReplacingFile(const FilePath& path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False with *error set (the system's words) when nothing can be written there.
    bool open(QString* error);
    bool writesThrough() const { return m_through; }
    QFile& device() { return m_file; }
    // Puts the written file in place; false with *error set, and the old file unchanged.
    bool commit(QString* error);
    // Drops what was written: the temporary file goes, the old file stays.
    void cancel();

private:
    bool openThrough(QString* error);
    bool openTemporary(QString* error);
    bool fail(QString* error, int reason);

    FilePath m_path;
    QByteArray m_target;    // the file to replace: m_path, or the target of the link it is
    QByteArray m_temporary; // empty when writing through or when nothing was made
    int m_fd = -1;
    bool m_through = false;
    QFile m_file;
};
