#include "backup/permanent_folders.h"

#include <algorithm>
#include <cstdio>

#include "foundation/super_log.h"
#include "protocol/box_commands.h"

namespace zorvane {
namespace {

using FolderRequest = int (*)(const CommandTarget&, const std::vector<std::string>&);

// Every path in requests of at most kFolderListLimit; 0 or the first failure's code.
int SendInParts(const CommandTarget& box, FolderRequest request,
                const std::vector<std::string>& paths, std::stop_token& stop) {
    for (std::size_t start = 0; start < paths.size(); start += kFolderListLimit) {
        if (stop.stop_requested()) return 0;
        const auto end =
            paths.begin() + static_cast<long>(std::min(start + kFolderListLimit, paths.size()));
        if (const int code = request(box, {paths.begin() + static_cast<long>(start), end});
            code != 0)
            return code;
    }
    return 0;
}

const std::string* OverlongPath(const PermanentFolderChanges& changes) {
    for (const auto* list : {&changes.removals, &changes.additions})
        for (const std::string& path : *list)
            if (path.size() > kFolderPathLimit) return &path;
    return nullptr;
}

}  // namespace

std::string StoragePath(std::string_view boxFolder) {
    return kStorageRoot + std::string(boxFolder);
}

PermanentFolderChanges DiffPermanentFolders(const PermanentFolderSet& before,
                                            const PermanentFolderSet& after) {
    PermanentFolderChanges changes;
    for (const std::string& folder : before)
        if (!after.contains(folder)) changes.removals.push_back(StoragePath(folder));
    for (const std::string& folder : after)
        if (!before.contains(folder)) changes.additions.push_back(StoragePath(folder));
    return changes;
}

std::string PermanentFolderFailureText(int code) {
    char text[128];
    std::snprintf(text, sizeof text, "更新备份文件夹列表失败！请重试！Error Code %d", code);
    return text;
}

int UpdatePermanentFolders(const CommandTarget& box, const PermanentFolderSet& before,
                           const PermanentFolderSet& after, PermanentFoldersObserver& observer,
                           std::stop_token stop) {
    const PermanentFolderChanges changes = DiffPermanentFolders(before, after);
    int code = 0;
    if (const std::string* path = OverlongPath(changes)) {
        SuperLogWrite(2, "Permanent folder path longer than 255 bytes: " + *path);
        code = -1;
    }
    const CommandTarget stoppable = StoppedBy(box, stop);
    if (code == 0) code = SendInParts(stoppable, RemovePermanentFolders, changes.removals, stop);
    if (code == 0) code = SendInParts(stoppable, AddPermanentFolders, changes.additions, stop);
    if (code != 0 && !stop.stop_requested()) observer.failed(PermanentFolderFailureText(code));
    return code;
}

}  // namespace zorvane
