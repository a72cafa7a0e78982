#include "backup/local_folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace zorvane {
namespace {

struct CloseFolder {
    void operator()(DIR* dir) const { closedir(dir); }
};
using Folder = std::unique_ptr<DIR, CloseFolder>;

bool Dots(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Without following a link; d_type saves the stat where the file system fills it in.
bool IsFolder(int parentFd, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    struct stat st {};
    return fstatat(parentFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string ShownFolderName(std::string_view name) {
    if (std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return std::string(name);
    std::string shown(name);
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (shown[i] >= 'A' && shown[i] <= 'Z') shown[i] = static_cast<char>(shown[i] - 'A' + 'a');
    return shown;
}

bool HoldsFolder(const std::string& folder) {
    Folder dir(opendir(folder.c_str()));
    if (!dir) return false;
    while (const dirent* entry = readdir(dir.get()))
        if (!Dots(entry->d_name) && IsFolder(dirfd(dir.get()), *entry)) return true;
    return false;
}

int ListLocalFolders(const std::string& folder, const WalkOrigin& origin, std::stop_token stop,
                     std::vector<FolderNode>& out) {
    out.clear();
    Folder dir(opendir(folder.c_str()));
    if (!dir) return -1;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir.get())) {
        if (stop.stop_requested()) return -1;
        if (entry->d_name[0] == '.') continue;  // hidden, and the dots
        if (!IsFolder(dirfd(dir.get()), *entry)) continue;
        if (IsSystemFolder(folder + entry->d_name, origin)) continue;
        names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());
    out.reserve(names.size());
    for (const std::string& name : names) {
        if (stop.stop_requested()) return -1;
        out.push_back({name, ShownFolderName(name), HoldsFolder(folder + name)});
    }
    return 0;
}

}  // namespace zorvane
