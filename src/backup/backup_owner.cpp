#include "backup/backup_owner.h"

#include "backup/folder_edits.h"

namespace zorvane {

std::string BackupOwner::handle(EngineRequest request, const std::string& payload) {
    switch (request) {
        case EngineRequest::Status:
            return EncodeStatus(
                {engine_.paused(), engine_.remainingCount(), engine_.progressPercent(), task_()});
        case EngineRequest::Pause:
            engine_.pause();
            return {};
        case EngineRequest::Continue:
            engine_.resume();
            return {};
        case EngineRequest::AddFolder:
            return changeFolder(true, payload);
        case EngineRequest::RemoveFolder:
            return changeFolder(false, payload);
    }
    return {};
}

// A folder of the engine's own account is taken up by the engine at once; another
// account's list is only kept.
std::string BackupOwner::changeFolder(bool adding, const std::string& payload) {
    std::string user;
    std::string path;
    std::string entry;
    if (!DecodeFolder(payload, user, path))
        return EncodeFolderAnswer(adding ? FolderAnswer::NotAFolder : FolderAnswer::NotListed,
                                  entry);
    const auto changed = [&](const std::string& folder, bool removed) {
        if (!SameUser(user, userName_)) return;
        FolderChoice choice;
        (removed ? choice.removed : choice.added).insert(folder);
        engine_.applyFolderChoice(std::move(choice));
    };
    const FolderAnswer edit = adding
                                  ? AddFolder(folders_, user, path, entry, changed)
                                  : RemoveFolder(folders_, backupDb_, user, path, entry, changed);
    return EncodeFolderAnswer(edit, entry);
}

}  // namespace zorvane
