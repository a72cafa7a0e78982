// The box's forwarding to the cloud: backup time, capacity and progress, the permanent
// folders, the cloud listings and the restore order.

#include <unistd.h>

#include <algorithm>

#include "box_call.h"
#include "box_paths.h"
#include "list_files.h"
#include "wire_text.h"

namespace zorvane::emulator {
namespace {

nlohmann::json LastTime(BoxCall& call) {
    auto answer = Result("0");
    answer["LASTTIME"] = TextAt(ObjectAt(call.box, "cloud"), "lastTime", "0");
    return answer;
}

// Values only, no RESULT.
nlohmann::json Capacity(BoxCall& call) {
    const auto& cloud = ObjectAt(call.box, "cloud");
    return {{"TOTALCAPACITY", TextAt(cloud, "totalCapacity", "0")},
            {"USEDCAPACITY", TextAt(cloud, "usedCapacity", "0")}};
}

// Each reading moves the upload on by "step" files, up to the total.
nlohmann::json UploadProgress(BoxCall& call) {
    // The answer is filled before the count moves, so a reading shows the state as it was. With
    // total 100, uploaded 0 and step 40 the readings are 0, 40, 80, 100 and 100.
    auto& upload = ObjectAt(ObjectAt(call.box, "cloud"), "upload");
    auto answer = Result("0");
    answer["TOTAL"] = TextAt(upload, "total", "0");
    answer["UPLOADED"] = TextAt(upload, "uploaded", "0");
    answer["CURRENT"] = PercentEscape(TextAt(upload, "current"));
    const auto step = NumberAt(upload, "step");
    // A missing, zero or negative step freezes the progress at the values in the state.
    if (step > 0) {
        upload["uploaded"] = std::to_string(
            std::min(NumberAt(upload, "uploaded") + step, NumberAt(upload, "total")));
        call.changed = true;
    }
    return answer;
}

// One bad entry rejects the whole list. `folders` may then hold the entries before it, so callers
// must drop it on false. An empty array is valid and yields no folders.
bool FolderList(const nlohmann::json& request, std::vector<std::string>& folders) {
    const auto list = request.find("FOLDERLIST");
    if (list == request.end() || !list->is_array()) return false;
    for (const auto& entry : *list) {
        const auto folder = Member(entry, "FOLDER");
        if (!folder || !folder->starts_with(kStorageRoot)) return false;
        folders.push_back(StateText(*folder));
    }
    return true;
}

// The request is checked in full before the state's list is touched. Each folder is compared with
// the growing list, so one named twice in the same request is added once.
nlohmann::json AddPermanent(BoxCall& call) {
    std::vector<std::string> folders;
    if (!FolderList(call.request, folders)) return Result(kBadRequest);
    auto& permanent = ArrayAt(call.box, "permanentFolders");
    for (const auto& folder : folders) {
        if (std::find(permanent.begin(), permanent.end(), folder) == permanent.end()) {
            permanent.push_back(folder);
        }
    }
    call.changed = true;
    return Result("0");
}

// A folder that is not in the list is passed over, and the answer is still "0". One match is
// erased for each folder named, which suffices while AddPermanent keeps duplicates out.
nlohmann::json RemovePermanent(BoxCall& call) {
    std::vector<std::string> folders;
    if (!FolderList(call.request, folders)) return Result(kBadRequest);
    auto& permanent = ArrayAt(call.box, "permanentFolders");
    for (const auto& folder : folders) {
        const auto at = std::find(permanent.begin(), permanent.end(), folder);
        if (at != permanent.end()) permanent.erase(at);
    }
    call.changed = true;
    return Result("0");
}

// Writes STACK/box/<serial>/thumbnail/<name>; the answer names it, without RESULT. With
// `listFileBytes` in the box's state the file is stretched to that size with zero bytes
// after the records (without taking room on disk), as a box with a vast cloud would.
nlohmann::json PrepareListFile(BoxCall& call, const char* name, const std::string& text) {
    const auto folder = BoxArea(call.stackRoot, TextAt(call.box, "serial"), "thumbnail");
    const auto path = folder + "/" + name;
    // The stretch only lengthens: 300 bytes of records with "listFileBytes" 1000 gain 700 zero
    // bytes, while a value of 200 leaves the file at 300.
    const auto stretched = NumberAt(call.box, "listFileBytes");
    // The order of the conditions is the order of work: the folder must exist before the write,
    // and the file must be written before truncate can extend it. The first failure stops the
    // chain and answers kStorageFailure.
    if (folder.empty() || MakeFolders(folder) != 0 || WriteFileAtomically(path, text) != 0 ||
        (stretched > static_cast<long long>(text.size()) &&
         truncate(path.c_str(), static_cast<off_t>(stretched)) != 0)) {
        return Result(kStorageFailure);
    }
    return {{"FOLDERFILEPATH", std::string("/thumbnail/") + name}};
}

// Lists the same "permanentFolders" array that AddPermanent and RemovePermanent edit, in its
// stored order.
nlohmann::json QueryDir(BoxCall& call) {
    std::vector<std::string> folders;
    for (const auto& folder : ArrayAt(call.box, "permanentFolders"))
        folders.push_back(AsText(folder));
    return PrepareListFile(call, "folderlist.dat", FolderListText(folders));
}

// A folder the cloud does not hold lists nothing.
nlohmann::json QueryAll(BoxCall& call) {
    const auto folder = Member(call.request, "FOLDER");
    if (!folder) return Result(kBadRequest);
    std::vector<CloudEntry> entries;
    const auto& cloudFolders = ObjectAt(call.box, "cloudFolders");
    // The folder is converted from the wire's text with StateText before the lookup, because the
    // state's keys are in the state's form. An unknown folder still produces a list file, with no
    // entries.
    const auto listed = cloudFolders.find(StateText(*folder));
    if (listed != cloudFolders.end() && listed->is_array()) {
        for (const auto& item : *listed) {
            long long status = 1;
            ParseDecimal(TextAt(item, "status", "1"), status);
            entries.push_back({TextAt(item, "kind", "FL"), TextAt(item, "name"), status});
        }
    }
    return PrepareListFile(call, "filelist.dat", FileListText(entries));
}

// Each reading answers the status at "position" and moves on; the last one stays.
nlohmann::json QueryOrder(BoxCall& call) {
    // With statuses ["1","2"] and position 0, the readings answer "1", then "2", and then "2"
    // again, as the stored position stops at 1.
    auto& restore = ObjectAt(call.box, "restore");
    const auto& statuses = ArrayAt(restore, "statuses");
    long long position = NumberAt(restore, "position");
    std::string status = "0";
    // The last index is size minus one, so an empty list must be kept away from the clamp. It
    // answers "0" and moves nothing.
    if (!statuses.empty()) {
        // The position comes from the state and may lie outside the list: with two statuses, 7
        // reads the second and -1 the first.
        position = std::clamp<long long>(position, 0, static_cast<long long>(statuses.size()) - 1);
        status = AsText(statuses[static_cast<std::size_t>(position)], "0");
        restore["position"] = std::min<long long>(position + 1, statuses.size() - 1);
        call.changed = true;
    }
    auto answer = Result("0");
    answer["STATUS"] = status;
    answer["TOTAL"] = TextAt(restore, "total", "0");
    answer["DOWNLOADED"] = TextAt(restore, "downloaded", "0");
    answer["CURRENT"] = PercentEscape(TextAt(restore, "current"));
    return answer;
}

// Only counts the call. The statuses and position that QueryOrder reads stay untouched; they are
// reset by the cloud's work order.
nlohmann::json Start(BoxCall& call) {
    auto& restore = ObjectAt(call.box, "restore");
    restore["startCount"] = NumberAt(restore, "startCount") + 1;
    call.changed = true;
    return Result("0");
}

}  // namespace

void AddRecoveryCommands(CommandTable& table) {
    table["RECOVERY/GETLASTTIME"] = LastTime;
    table["RECOVERY/QUERYCAPACITY"] = Capacity;
    table["RECOVERY/QUERYUPLOAD"] = UploadProgress;
    table["RECOVERY/ADDPERMANENTFOLDER"] = AddPermanent;
    table["RECOVERY/REMOVEPERMANENTFOLDER"] = RemovePermanent;
    table["RECOVERY/QUERYDIR"] = QueryDir;
    table["RECOVERY/QUERYALLFD"] = QueryAll;
    table["RECOVERY/QUERYORDER"] = QueryOrder;
    table["RECOVERY/START"] = Start;
}

}  // namespace zorvane::emulator
