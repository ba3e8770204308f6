#pragma once

#include "catalogextent.h"
#include "filepath.h"

#include <QString>

// Opens a catalog for a scan. Only a regular file is a catalog: a named pipe, a device or a socket
// could block the open or the reads for good (a pipe without a writer, /dev/zero's endless record),
// so such a file is refused before and after it is opened, and the open itself never waits.
class CatalogFile final
{
public:
    enum class Problem
    {
        None,
        CannotOpen,     // error() holds the errno (EISDIR for a folder)
        NotRegularFile, // a pipe, device or socket; kind() says which
    };

    // Opened by the path's own bytes, whatever text they show as.
    explicit CatalogFile(const FilePath& path);
    ~CatalogFile();
    CatalogFile(const CatalogFile&) = delete;
    CatalogFile& operator=(const CatalogFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int handle() const { return m_fd; }
    qint64 size() const { return m_extent.size; }
    // The size and time the open saw; a scan begun at once need not ask for them again.
    const CatalogExtent& extent() const { return m_extent; }
    Problem problem() const { return m_problem; }
    int error() const { return m_error; }
    // What a refused file is, in words ("a named pipe", "a device", "a socket").
    QString kind() const { return m_kind; }

private:
    bool refuseUnlessRegular(unsigned mode);

    int m_fd = -1;
    CatalogExtent m_extent;
    Problem m_problem = Problem::None;
    int m_error = 0;
    QString m_kind;
};
