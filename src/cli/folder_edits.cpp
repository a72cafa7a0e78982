#include "cli/folder_edits.h"

#include <algorithm>
#include <set>

#include "backup/folder_removal.h"

namespace zorvane::cli {

FolderAnswer AddFolder(BackupFolders& folders, const std::string& user, const std::string& path,
                       std::string& entry, const FolderChanged& changed) {
    const FolderAnswer edit = folders.add(user, path, entry);
    if (edit == FolderAnswer::Done) changed(entry, false);
    return edit;
}

FolderAnswer RemoveFolder(BackupFolders& folders, const std::string& backupDb,
                          const std::string& user, const std::string& path, std::string& entry,
                          const FolderChanged& changed) {
    if (!path.starts_with('/')) return FolderAnswer::NotListed;
    entry = BackupFolders::EntryOf(path);
    if (entry.empty()) entry = path.back() == '/' ? path : path + "/";
    const std::vector<std::string> listed = folders.forUser(user);
    if (std::find(listed.begin(), listed.end(), entry) == listed.end())
        return FolderAnswer::NotListed;
    std::set<std::string> removed = {entry};
    if (RunRemovalPass(backupDb, user, removed) != 0) return FolderAnswer::Failed;
    const FolderAnswer edit = folders.remove(user, entry, entry);
    if (edit == FolderAnswer::Done) changed(entry, true);
    return edit;
}

}  // namespace zorvane::cli
