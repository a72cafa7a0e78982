#include "backup/permanent_choice.h"

namespace zorvane {

std::vector<PermanentFolderRow> MergePermanentFolders(const std::set<std::string>& shareFolders,
                                                      const PermanentFolderSet& permanent) {
    std::vector<PermanentFolderRow> rows;
    std::set<std::string> shown;
    for (const std::string& name : shareFolders) {
        std::string folder = name + "/";
        rows.push_back({folder, permanent.contains(folder)});
        shown.insert(std::move(folder));
    }
    for (const std::string& folder : permanent)
        if (!shown.contains(folder)) rows.push_back({folder, true});
    return rows;
}

int LoadPermanentFolderChoice(const BoxFolderAccess& access, PermanentFolderChoice& out) {
    out = {};
    std::set<std::string> names;
    if (const int result = ListShareFolders(access, "", names); result != 0) return result;
    out.permanentRead = FetchPermanentFolders(access, out.permanent) == 0;
    out.rows = MergePermanentFolders(names, out.permanent);
    return 0;
}

}  // namespace zorvane
