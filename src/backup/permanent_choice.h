#pragma once

// What the permanent-folder chooser starts from: the folders at the top of the box's share
// and the folders the box keeps in permanent storage, merged into one list.

#include <set>
#include <string>
#include <vector>

#include "backup/folder_list_fetch.h"
#include "backup/folder_lists.h"

namespace zorvane {

struct PermanentFolderRow {
    std::string folder;  // box folder path: "photos/", "photos/2013/"
    bool permanent = false;
};

// Each share folder, ticked when permanent, then each permanent folder that is none of them
// (one below a share folder, or one gone from the share), both in code-unit order.
std::vector<PermanentFolderRow> MergePermanentFolders(const std::set<std::string>& shareFolders,
                                                      const PermanentFolderSet& permanent);

struct PermanentFolderChoice {
    std::vector<PermanentFolderRow> rows;
    PermanentFolderSet permanent;  // what the box keeps now: the later update's "before"
    bool permanentRead = false;    // false: folderlist.dat was not read, no row is ticked
};

// Lists the share's top and reads folderlist.dat. 0 with `out` filled, or the listing's
// DavResult with `out` empty.
int LoadPermanentFolderChoice(const BoxFolderAccess& access, PermanentFolderChoice& out);

}  // namespace zorvane
