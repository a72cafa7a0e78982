#include "backup/local_roots.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "backup/folder_rules.h"

namespace zorvane {
namespace {

// Disc images and optical media: neither a fixed nor a removable drive.
constexpr std::string_view kNotDriveTypes[] = {"squashfs", "iso9660", "udf", "erofs"};
// Where desktops mount removable media; /run is a system tree otherwise.
constexpr std::string_view kMediaFolder = "/run/media/";

std::string Unescaped(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                           std::all_of(field.begin() + i + 1, field.begin() + i + 4,
                                       [](char c) { return c >= '0' && c <= '7'; });
        if (!octal) {
            text += field[i];
            continue;
        }
        text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                  (field[i + 3] - '0'));
        i += 3;
    }
    return text;
}

std::string Slashed(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

bool OnDisk(const MountedFileSystem& mount) {
    if (!mount.source.starts_with("/dev/") || mount.source.starts_with("/dev/loop")) return false;
    return std::find(std::begin(kNotDriveTypes), std::end(kNotDriveTypes), mount.type) ==
           std::end(kNotDriveTypes);
}

bool ReadFlag(const std::string& file) {
    std::ifstream in(file);
    int value = 0;
    return in >> value && value == 1;
}

}  // namespace

std::vector<MountedFileSystem> ParseMountInfo(std::string_view text) {
    std::vector<MountedFileSystem> mounts;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, field;
        if (!(fields >> id >> parent >> device >> root >> mountPoint)) continue;
        while (fields >> field && field != "-") {
        }
        MountedFileSystem mount;
        if (field != "-" || !(fields >> mount.type >> mount.source)) continue;
        if (std::sscanf(device.c_str(), "%u:%u", &mount.major, &mount.minor) != 2) continue;
        mount.mountPoint = Unescaped(mountPoint);
        mount.source = Unescaped(mount.source);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

RemovableProbe RemovableInSysfs(std::string sysRoot) {
    return [sysRoot = std::move(sysRoot)](unsigned major, unsigned minor) {
        const std::string device =
            sysRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
        struct stat st {};
        if (stat((device + "/partition").c_str(), &st) == 0)
            return ReadFlag(device + "/../removable");
        return ReadFlag(device + "/removable");
    };
}

std::vector<LocalRoot> OfferedRoots(const std::vector<MountedFileSystem>& mounts,
                                    const std::string& home, const RemovableProbe& removable) {
    std::vector<LocalRoot> roots;
    const std::string homePath = home.empty() ? std::string() : Slashed(home);
    if (!homePath.empty()) roots.push_back({homePath, RootKind::Home});
    const WalkOrigin fromTop{"/", home};
    for (const MountedFileSystem& mount : mounts) {
        const std::string path = Slashed(mount.mountPoint);
        const auto same = std::find_if(roots.begin() + (homePath.empty() ? 0 : 1), roots.end(),
                                       [&](const LocalRoot& root) { return root.path == path; });
        if (same != roots.end()) roots.erase(same);
        if (!OnDisk(mount) || path == homePath) continue;
        const bool media = path.starts_with(kMediaFolder) && path.size() > kMediaFolder.size();
        if (!media && IsSystemFolder(path, fromTop)) continue;
        roots.push_back(
            {path, removable(mount.major, mount.minor) ? RootKind::Removable : RootKind::Fixed});
    }
    return roots;
}

std::vector<LocalRoot> LocalRoots(const std::string& home) {
    std::ifstream in("/proc/self/mountinfo");
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<LocalRoot> roots =
        OfferedRoots(ParseMountInfo(text.str()), home, RemovableInSysfs("/sys"));
    std::erase_if(roots, [](const LocalRoot& root) {
        struct stat st {};
        return stat(root.path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
    });
    return roots;
}

}  // namespace zorvane
