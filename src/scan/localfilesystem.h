#pragma once

#include <QtGlobal>

// Whether a file lies on a file system of this machine's own disks or memory, whose pages and flags
// behave as the kernel's own. A network or FUSE file system may change a file under a memory map
// without telling, or take O_NONBLOCK on a regular file at its word: its files are read with read().
class LocalFileSystem final
{
public:
    // The file system of the file open at fd.
    static bool holds(int fd);
    // The same, asked once for each device: device is the file's st_dev.
    static bool holds(int fd, quint64 device);
};
