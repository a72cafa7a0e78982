#pragma once

// The tops of the local folder chooser's tree: the user's home first, then every mounted
// local file system on a disk, fixed or removable. Pseudo file systems (proc, tmpfs,
// cgroup ...), network shares, disc images and optical media are not offered, nor are
// mounts inside the system trees (/boot/efi, /var/lib/...).

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane {

enum class RootKind { Home, Fixed, Removable };

struct LocalRoot {
    std::string path;  // ends with "/"
    RootKind kind = RootKind::Fixed;
};

// One line of /proc/self/mountinfo, its escapes (\040 ...) undone.
struct MountedFileSystem {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mountPoint;
    std::string type;
    std::string source;
};
std::vector<MountedFileSystem> ParseMountInfo(std::string_view text);

// Whether the disk behind a device number is removable.
using RemovableProbe = std::function<bool(unsigned major, unsigned minor)>;
// Reads "removable" of the device under `sysRoot` ("/sys"), for a partition its disk's.
RemovableProbe RemovableInSysfs(std::string sysRoot);

// The roots offered, in order: `home` (a real path), then the mounts in the table's order;
// a mount point mounted over counts as its last mount.
std::vector<LocalRoot> OfferedRoots(const std::vector<MountedFileSystem>& mounts,
                                    const std::string& home, const RemovableProbe& removable);

// The same for this machine, without mount points that are no folder (a file mounted
// over another).
std::vector<LocalRoot> LocalRoots(const std::string& home);

}  // namespace zorvane
