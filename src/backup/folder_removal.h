#pragma once

// The removal pass over backup folders the user dropped: the same whether the folder
// chooser or `zorvane-cli folders remove` dropped them.

#include <set>
#include <string>
#include <string_view>

namespace zorvane {

// Below each folder (a list entry, ending with "/") the account's pending, failed and
// ignored rows go, so that nothing more of it is sent; uploaded rows stay, so that choosing
// the folder again sends nothing twice, and nothing is deleted on the box. Each folder
// leaves `folders` once its rows are gone. 0, or -1 when the database refused (the folders
// still in the set are not done).
int RunRemovalPass(const std::string& backupDb, std::string_view account,
                   std::set<std::string>& folders);

}  // namespace zorvane
