#pragma once

// The permanent-storage update after the permanent-folder chooser was confirmed: the
// folders it unchecked leave permanent storage, then the ones it checked join it.
//
//   before − after ─> REMOVEPERMANENTFOLDER ─ failed ─> message, nothing added
//                          │ (none: not sent)
//   after − before ─> ADDPERMANENTFOLDER ─ failed ─> message
//
// A request carries at most 500 storage paths of at most 255 bytes, what the box takes.
// Longer change lists go in successive requests of 500 (every removal before any
// addition, stopping at the first failure), so no choice is cut short. A path over 255
// bytes can't be sent whole and is not sent cut: the update sends nothing and reports -1.

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "backup/folder_lists.h"
#include "protocol/command_transport.h"

namespace zorvane {

inline constexpr std::size_t kFolderListLimit = 500;
inline constexpr std::size_t kFolderPathLimit = 255;

// "/zorva/storage/" + the box folder path.
std::string StoragePath(std::string_view boxFolder);

// Storage paths in the sets' order.
struct PermanentFolderChanges {
    std::vector<std::string> removals;
    std::vector<std::string> additions;
};
PermanentFolderChanges DiffPermanentFolders(const PermanentFolderSet& before,
                                            const PermanentFolderSet& after);

// "更新备份文件夹列表失败！请重试！Error Code %d".
std::string PermanentFolderFailureText(int code);

class PermanentFoldersObserver {
public:
    virtual ~PermanentFoldersObserver() = default;
    virtual void failed(std::string_view message) = 0;  // the page's message box
};

// 0, or the failed request's code (-1, or libcurl's code when the box was not reached),
// which the observer was shown. A stop request ends the update at once, silently.
int UpdatePermanentFolders(const CommandTarget& box, const PermanentFolderSet& before,
                           const PermanentFolderSet& after, PermanentFoldersObserver& observer,
                           std::stop_token stop = {});

}  // namespace zorvane
