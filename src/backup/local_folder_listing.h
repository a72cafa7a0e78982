#pragma once

// The folders the local chooser shows inside a folder: real folders only (never one
// reached through a symbolic link), neither hidden nor system folders, by name.

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "backup/check_tree.h"
#include "backup/folder_rules.h"

namespace zorvane {

// A name with no lowercase letter a-z is shown in lower case with its first letter in
// upper case (WINDOWS as Windows); any other name as it is.
std::string ShownFolderName(std::string_view name);

// Whether `folder` holds a folder, hidden ones included.
bool HoldsFolder(const std::string& folder);

// The folders of `folder` (ending with "/") in byte order; `origin` is where the walk
// starts (the root of the tree, for the system-folder rule). 0, or -1 when it could not
// be listed (gone, unreadable) or `stop` was requested.
int ListLocalFolders(const std::string& folder, const WalkOrigin& origin, std::stop_token stop,
                     std::vector<FolderNode>& out);

}  // namespace zorvane
