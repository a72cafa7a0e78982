#include "app/backup_folders.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace zorvane {

bool SameUser(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

BackupFolders::BackupFolders(PreferencesStore& store) : store_(store) {
    reload();
}

void BackupFolders::reload() {
    BackupFolderList rows = store_.backupFolderRows();
    std::lock_guard lock(lock_);
    list_ = std::move(rows);
}

BackupFolderList BackupFolders::all() const {
    std::lock_guard lock(lock_);
    return list_;
}

std::vector<std::string> BackupFolders::forUser(std::string_view user) const {
    std::lock_guard lock(lock_);
    std::vector<std::string> folders;
    for (const auto& [owner, folder] : list_)
        if (SameUser(owner, user)) folders.push_back(folder);
    return folders;
}

std::string BackupFolders::EntryOf(std::string_view path) {
    if (path.empty()) return {};
    char resolved[PATH_MAX];
    if (!realpath(std::string(path).c_str(), resolved)) return {};
    struct stat st {};
    if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    std::string entry = resolved;
    if (entry.back() != '/') entry += '/';
    return entry;
}

bool BackupFolders::listed(std::string_view user, std::string_view entry) const {
    return std::any_of(list_.begin(), list_.end(), [&](const auto& row) {
        return SameUser(row.first, user) && row.second == entry;
    });
}

FolderEdit BackupFolders::add(std::string_view user, std::string_view path, std::string& entry) {
    entry = EntryOf(path);
    if (entry.empty()) return FolderEdit::NotAFolder;
    std::lock_guard lock(lock_);
    if (listed(user, entry)) return FolderEdit::Unchanged;
    if (!store_.addBackupFolderRow(user, entry)) return FolderEdit::Failed;
    list_.emplace(std::string(user), entry);
    return FolderEdit::Done;
}

std::string BackupFolders::listedEntry(std::string_view user, std::string_view path) const {
    std::string entry = EntryOf(path);
    if (entry.empty()) {
        if (path.empty() || path.front() != '/') return {};
        entry = path;
        if (entry.back() != '/') entry += '/';
    }
    std::lock_guard lock(lock_);
    return listed(user, entry) ? entry : std::string();
}

FolderEdit BackupFolders::remove(std::string_view user, std::string_view path, std::string& entry) {
    entry = listedEntry(user, path);
    if (entry.empty()) return FolderEdit::NotListed;
    std::lock_guard lock(lock_);
    bool found = false;
    for (auto it = list_.begin(); it != list_.end();) {
        if (SameUser(it->first, user) && it->second == entry) {
            if (!store_.removeBackupFolderRow(it->first, entry)) return FolderEdit::Failed;
            it = list_.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found ? FolderEdit::Done : FolderEdit::NotListed;
}

FolderChoice BackupFolders::choose(std::string_view user, const std::vector<std::string>& chosen) {
    FolderChoice choice;
    const std::vector<std::string> before = forUser(user);
    for (const std::string& folder : before)
        if (std::find(chosen.begin(), chosen.end(), folder) == chosen.end())
            choice.removed.insert(folder);
    for (const std::string& folder : chosen)
        if (std::find(before.begin(), before.end(), folder) == before.end())
            choice.added.insert(folder);

    std::lock_guard lock(lock_);
    for (auto it = list_.begin(); it != list_.end();) {
        if (SameUser(it->first, user) && choice.removed.count(it->second)) {
            store_.removeBackupFolderRow(it->first, it->second);
            it = list_.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& folder : chosen) {
        if (!choice.added.count(folder)) continue;
        store_.addBackupFolderRow(user, folder);
        list_.emplace(std::string(user), folder);
    }
    return choice;
}

}  // namespace zorvane
