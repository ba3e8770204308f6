#include "localfilesystem.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_map>

#include <sys/vfs.h>

namespace {

// The kinds that are not: network file systems, FUSE and the cluster file systems.
constexpr std::array<unsigned long, 14> Remote = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x65735546, // FUSE
    0x01021997, // 9P
    0x00C36400, // Ceph
    0x5346414F, // AFS
    0x6B414653, // kAFS
    0x73757245, // Coda
    0x01161970, // GFS2
    0x0BD00BD0, // Lustre
    0x13661366, // OrangeFS
    0x7461636F, // OCFS2
};

} // namespace

bool LocalFileSystem::holds(int fd)
{
    struct statfs status;
    if (::fstatfs(fd, &status) != 0)
        return false;
    const auto kind = static_cast<unsigned long>(status.f_type) & 0xFFFFFFFFul;
    return std::find(Remote.begin(), Remote.end(), kind) == Remote.end();
}

bool LocalFileSystem::holds(int fd, quint64 device)
{
    static std::mutex mutex;
    static std::unordered_map<quint64, bool> known;
    {
        const std::lock_guard lock(mutex);
        if (const auto found = known.find(device); found != known.end())
            return found->second;
    }
    const bool local = holds(fd);
    const std::lock_guard lock(mutex);
    known.emplace(device, local);
    return local;
}
