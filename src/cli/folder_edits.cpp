#include "cli/folder_edits.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <set>

#include "backup/folder_removal.h"

namespace zorvane::cli {
namespace {

// Entries end with "/" so that a folder never matches a sibling that merely begins with
// its name.
BackupFolderList::iterator Find(BackupFolderList& list, const std::string& user,
                                const std::string& entry) {
    auto [first, last] = list.equal_range(user);
    for (auto it = first; it != last; ++it)
        if (it->second == entry) return it;
    return list.end();
}

}  // namespace

std::string FolderEntry(const std::string& path) {
    char resolved[PATH_MAX];
    if (path.empty() || !realpath(path.c_str(), resolved)) return {};
    struct stat st {};
    if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    std::string entry = resolved;
    if (entry.back() != '/') entry += '/';
    return entry;
}

FolderAnswer AddFolder(AppState& app, const std::string& user, const std::string& path,
                       std::string& entry, const FolderChanged& changed) {
    entry = FolderEntry(path);
    if (entry.empty()) return FolderAnswer::NotAFolder;
    if (Find(app.backupFolders, user, entry) != app.backupFolders.end())
        return FolderAnswer::Unchanged;
    app.backupFolders.emplace(user, entry);
    changed(entry, false);
    return FolderAnswer::Done;
}

FolderAnswer RemoveFolder(AppState& app, const std::string& user, const std::string& path,
                          std::string& entry, const FolderChanged& changed) {
    if (!path.starts_with('/')) return FolderAnswer::NotListed;
    entry = FolderEntry(path);
    if (entry.empty()) entry = path.back() == '/' ? path : path + "/";
    const auto it = Find(app.backupFolders, user, entry);
    if (it == app.backupFolders.end()) return FolderAnswer::NotListed;
    std::set<std::string> removed = {entry};
    if (RunRemovalPass(app.backupDb(), user, removed) != 0) return FolderAnswer::Failed;
    app.backupFolders.erase(it);
    changed(entry, true);
    return FolderAnswer::Done;
}

}  // namespace zorvane::cli
