#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "app/preferences.h"
#include "backup/folder_removal.h"
#include "cli/cli_context.h"

namespace zorvane::cli {
namespace {

// Entries of the list end with "/" so that a folder never matches a sibling that
// merely begins with its name.
std::string FolderEntry(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return {};
    struct stat st {};
    if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    std::string entry = resolved;
    if (entry.back() != '/') entry += '/';
    return entry;
}

BackupFolderList::iterator Find(BackupFolderList& list, const std::string& user,
                                const std::string& folder) {
    auto [first, last] = list.equal_range(user);
    for (auto it = first; it != last; ++it)
        if (it->second == folder) return it;
    return list.end();
}

}  // namespace

int RunFolders(Context& context) {
    std::vector<std::string> args = context.args;
    std::string user = context.app.userName;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--user") {
            user = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    const bool list = args.size() == 1 && args[0] == "list";
    const bool change = args.size() == 2 && (args[0] == "add" || args[0] == "remove");
    if (!list && !change) {
        std::fputs("usage: zorvane-cli folders list|add PATH|remove PATH [--user NAME]\n", stderr);
        return kExitUsage;
    }
    // What is removed is named as it was listed: a relative or empty name would be taken
    // for some other entry (the empty one for "/").
    if (args[0] == "remove" && !args[1].starts_with('/')) {
        std::fputs("zorvane-cli folders remove: PATH must be absolute\n", stderr);
        return kExitUsage;
    }
    if (user.empty()) {
        std::fputs("No stored account: log in first or name one with --user.\n", stderr);
        return kExitFailed;
    }

    BackupFolderList& folders = context.app.backupFolders;
    if (list) {
        auto [first, last] = folders.equal_range(user);
        for (auto it = first; it != last; ++it) std::printf("%s\n", it->second.c_str());
        return kExitOk;
    }

    if (args[0] == "add") {
        const std::string entry = FolderEntry(args[1]);
        if (entry.empty()) {
            std::fprintf(stderr, "Not a folder: %s\n", args[1].c_str());
            return kExitFailed;
        }
        if (Find(folders, user, entry) == folders.end()) folders.emplace(user, entry);
        std::printf("%s\n", entry.c_str());
    } else {
        // A folder that is gone from disk can still be removed by the name it was added under.
        std::string entry = FolderEntry(args[1]);
        if (entry.empty()) entry = args[1].back() == '/' ? args[1] : args[1] + "/";
        const auto it = Find(folders, user, entry);
        if (it == folders.end()) {
            std::fprintf(stderr, "Not in the backup list: %s\n", entry.c_str());
            return kExitFailed;
        }
        // The rows go before the entry: a folder left listed is still scanned, while rows
        // left behind would still be sent.
        std::set<std::string> removed = {entry};
        if (RunRemovalPass(context.app.backupDb(), user, removed) != 0) {
            std::fprintf(stderr, "The backup records of %s could not be removed\n", entry.c_str());
            return kExitFailed;
        }
        folders.erase(it);
    }
    SaveSettings(context.app, context.settings);
    return kExitOk;
}

}  // namespace zorvane::cli
