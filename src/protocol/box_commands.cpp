#include "protocol/box_commands.h"

#include <climits>
#include <initializer_list>
#include <utility>

namespace zorvane {
namespace {

// Copies the named members into `fields` when every one is present (and RESULT
// reads 0 where `withResult`): the "values" convention.
int Values(const PostOutcome& outcome, bool withResult,
           std::initializer_list<std::pair<const char*, std::string*>> fields) {
    if (withResult && ResultOf(outcome) != 0) return -1;
    std::vector<std::string> found;
    for (const auto& [name, field] : fields) {
        std::optional<std::string> value = outcome.answer.text(name);
        if (!value) return -1;
        found.push_back(std::move(*value));
    }
    std::size_t i = 0;
    for (const auto& field : fields) *field.second = std::move(found[i++]);
    return 0;
}

int Simple(const CommandTarget& box, const char* method, const char* type) {
    return ResultOf(PostCommand(box, JsonRequest(method, type)));
}

}  // namespace

int QueryLocalStorage(const CommandTarget& box, StorageSize& out) {
    const PostOutcome outcome = PostCommand(box, JsonRequest("LOCALSTORAGE", "SIZE"));
    return Values(
        outcome, false,
        {{"TOTALSIZE", &out.totalSize}, {"AVAILABLE", &out.available}, {"USED", &out.used}});
}

int QueryCloudCapacity(const CommandTarget& box, CloudCapacity& out) {
    const PostOutcome outcome = PostCommand(box, JsonRequest("RECOVERY", "QUERYCAPACITY"));
    return Values(outcome, false,
                  {{"TOTALCAPACITY", &out.totalCapacity}, {"USEDCAPACITY", &out.usedCapacity}});
}

int QueryFolderListFile(const CommandTarget& box, std::string& folderFilePath) {
    const PostOutcome outcome = PostCommand(box, JsonRequest("RECOVERY", "QUERYDIR"));
    return Values(outcome, false, {{"FOLDERFILEPATH", &folderFilePath}});
}

int QueryFolderFiles(const CommandTarget& box, const std::string& folder,
                     std::string& folderFilePath) {
    const PostOutcome outcome =
        PostCommand(box, JsonRequest("RECOVERY", "QUERYALLFD").add("FOLDER", folder));
    if (outcome.transport > 0) return outcome.transport;
    return Values(outcome, false, {{"FOLDERFILEPATH", &folderFilePath}});
}

int AddPermanentFolders(const CommandTarget& box, const std::vector<std::string>& folders) {
    return ResultOrTransport(
        PostCommand(box, JsonRequest("RECOVERY", "ADDPERMANENTFOLDER").addFolderList(folders)));
}

int RemovePermanentFolders(const CommandTarget& box, const std::vector<std::string>& folders) {
    return ResultOrTransport(
        PostCommand(box, JsonRequest("RECOVERY", "REMOVEPERMANENTFOLDER").addFolderList(folders)));
}

int GetCloudLastTime(const CommandTarget& box, std::string& lastTime) {
    const PostOutcome outcome = PostCommand(box, JsonRequest("RECOVERY", "GETLASTTIME"));
    return Values(outcome, true, {{"LASTTIME", &lastTime}});
}

int QueryCloudUpload(const CommandTarget& box, CloudUpload& out) {
    const PostOutcome outcome = PostCommand(box, JsonRequest("RECOVERY", "QUERYUPLOAD"));
    return Values(outcome, true,
                  {{"TOTAL", &out.total}, {"UPLOADED", &out.uploaded}, {"CURRENT", &out.current}});
}

int QueryRestoreOrder(const CommandTarget& box, RestoreOrder& out) {
    const PostOutcome outcome = PostCommand(box, JsonRequest("RECOVERY", "QUERYORDER"));
    std::string status, total, downloaded, current;
    if (Values(outcome, true,
               {{"STATUS", &status},
                {"TOTAL", &total},
                {"DOWNLOADED", &downloaded},
                {"CURRENT", &current}}) != 0)
        return -1;
    // Counts the page multiplies and shows: beyond an int, or negative, the answer is unusable.
    const auto statusValue = NumberInRange(status, INT_MIN, INT_MAX);
    const auto totalValue = NumberInRange(total, 0, INT_MAX);
    const auto downloadedValue = NumberInRange(downloaded, 0, INT_MAX);
    if (!statusValue || !totalValue || !downloadedValue) return -1;
    out.status = static_cast<int>(*statusValue);
    out.total = static_cast<int>(*totalValue);
    out.downloaded = static_cast<int>(*downloadedValue);
    out.current = std::move(current);
    return 0;
}

int StartRestore(const CommandTarget& box) {
    return Simple(box, "RECOVERY", "START");
}

int CreateSuperFile(const CommandTarget& box, const std::string& path, const std::string& hash,
                    long long fileSize) {
    return ResultOf(PostCommand(box,
                                JsonRequest("SERVICE", "CREATSUPERFILE")
                                    .add("PATH", path)
                                    .add("HASH", hash)
                                    .add("FILESIZE", std::to_string(fileSize)),
                                CommandPatience::Long));
}

int UpEnd(const CommandTarget& box, const std::string& path) {
    return ResultOf(PostCommand(box, JsonRequest("SERVICE", "UP_END").add("PATH", path),
                                CommandPatience::Long));
}

int GetLastChild(const CommandTarget& box, const std::string& hash, const std::string& path,
                 LastChild& out) {
    const PostOutcome outcome = PostCommand(
        box, JsonRequest("SERVICE", "GETLAST_CHILD").add("HASH", hash).add("PATH", path),
        CommandPatience::Long);
    const std::optional<std::string> result = outcome.answer.text("RESULT");
    if (!result) return -1;
    if (const int code = TextToInt(*result); code != 0) return code;
    return Values(outcome, false,
                  {{"CHILDFILENAME", &out.childFileName}, {"FILESIZED", &out.fileSized}});
}

int GetHostName(const CommandTarget& box, BoxIdentity& out) {
    const PostOutcome outcome = PostCommand(box, JsonRequest("SETCFG", "GETHOSTNAME"));
    if (Values(outcome, true,
               {{"HOSTNAME", &out.hostName},
                {"SERIALNUMBER", &out.serialNumber},
                {"VERSION", &out.version}}) != 0)
        return -1;
    if (std::optional<std::string> newVersion = outcome.answer.text("NEWVERSION"))
        out.newVersion = std::move(newVersion);
    return 0;
}

int RebootBox(const CommandTarget& box) {
    return Simple(box, "SETCFG", "REBOOT");
}

int PowerOffBox(const CommandTarget& box) {
    return Simple(box, "SETCFG", "POWEROFF");
}

int SetWireless(const CommandTarget& box, const std::string& ssid, const std::string& password) {
    return ResultOf(PostCommand(
        box, JsonRequest("SETCFG", "WIRELESS").add("SSID", ssid).add("PASSWORD", password)));
}

int SetWifi(const CommandTarget& box, bool on) {
    return ResultOf(PostCommand(box, JsonRequest("SETCFG", "WIFI").add("STATUS", on ? "1" : "0")));
}

int GetConfig(const CommandTarget& box, BoxConfig& out) {
    out = BoxConfig{};
    const PostOutcome outcome = PostCommand(box, JsonRequest("GETCFG", "GETCONFIG"));
    std::string wifi, upgrade;
    BoxConfig read;
    if (Values(outcome, true,
               {{"WIFISTATUS", &wifi},
                {"SSID", &read.ssid},
                {"PASSWORD", &read.password},
                {"IP", &read.ip},
                {"UPGRADESTATUS", &upgrade}}) != 0)
        return -1;
    read.wifiOn = TextToInt(wifi) != 0;
    read.upgradeOn = TextToInt(upgrade) != 0;
    out = std::move(read);
    return 0;
}

int SetAccount(const CommandTarget& box, const std::string& passwd, const std::string& username,
               int& code) {
    const PostOutcome outcome = PostCommand(
        box, JsonRequest("SETCFG", "ACCOUNT").add("passwd", passwd).add("username", username));
    return LoginCode(outcome, code);
}

}  // namespace zorvane
