#pragma once

// A path handed to the running program by a second start ("/menuxet PATH", from the file
// manager's context menu): a folder joins the account's backup folders, a file is recorded
// for upload. No scan starts here; the engine takes both up as it takes up any change.

#include <string_view>

#include "app/app_state.h"
#include "foundation/settings_file.h"

namespace zorvane {

enum class HandOver {
    FolderAdded,
    FolderListed,  // it was one of the account's folders already
    FileRecorded,  // a new file is pending, a known one pending again if its times moved
    Refused,       // not the absolute path of a folder or of a file that takes part
};

// `payload`: the path's bytes and one zero byte, as the second start sends it. The folder
// list's rows in config.db change at once, and `app.backupFolders` with them; the demo
// account's list is never stored, so a folder handed to it is refused.
HandOver TakeHandOver(AppState& app, const Settings& settings, std::string_view payload);

}  // namespace zorvane
