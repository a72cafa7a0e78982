#pragma once

// The backup-folder list: which local folders each account keeps on its box. One object
// shared by every front end and the engine; it takes care of its own locking and keeps
// config.db's Backup_Folder rows in step, one row per change.

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/preferences_store.h"

namespace zorvane {

// What the folder chooser's OK changed: the engine forgets the removed folders' rows and
// scans the added ones first. Both hold list entries (ending with "/").
struct FolderChoice {
    std::set<std::string> removed;
    std::set<std::string> added;
};

enum class FolderEdit { Done, NotAFolder, NotListed, Unchanged, Failed };

class BackupFolders {
public:
    explicit BackupFolders(PreferencesStore& store);
    BackupFolders(const BackupFolders&) = delete;
    BackupFolders& operator=(const BackupFolders&) = delete;

    // Reads the rows again: another program of this user may have changed them.
    void reload();
    BackupFolderList all() const;
    // The folders of `user` (names compare without regard to case, as logins do).
    std::vector<std::string> forUser(std::string_view user) const;

    // `path` becomes an entry: absolute and resolved, ending with "/". Empty when it is
    // not an existing folder.
    static std::string EntryOf(std::string_view path);

    // `entry` receives the list entry the change was about.
    FolderEdit add(std::string_view user, std::string_view path, std::string& entry);
    // The entry of `user`'s list that `path` names, "" when none: a folder gone from disk
    // is still named by the absolute name it was added under.
    std::string listedEntry(std::string_view user, std::string_view path) const;
    FolderEdit remove(std::string_view user, std::string_view path, std::string& entry);
    // The chooser's OK: `user`'s list becomes `chosen` (entries), in that order.
    FolderChoice choose(std::string_view user, const std::vector<std::string>& chosen);

private:
    bool listed(std::string_view user, std::string_view entry) const;  // caller holds the lock

    PreferencesStore& store_;
    mutable std::mutex lock_;
    BackupFolderList list_;
};

// Whether two account names are the same account.
bool SameUser(std::string_view a, std::string_view b);

}  // namespace zorvane
