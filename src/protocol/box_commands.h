#pragma once

// The box's commands, one function each. Request members go out in the order the
// box expects; answers are copied into the caller's record only on success.
// Results: 0, -1, a RESULT the box sent, or libcurl's code, as each says.

#include <optional>
#include <string>
#include <vector>

#include "protocol/command_transport.h"

namespace zorvane {

struct StorageSize {
    std::string totalSize, available, used;
};
struct CloudCapacity {
    std::string totalCapacity, usedCapacity;
};
struct CloudUpload {
    std::string total, uploaded, current;
};
struct RestoreOrder {
    int status = 0, total = 0, downloaded = 0;
    std::string current;
};
struct LastChild {
    std::string childFileName, fileSized;
};
struct BoxIdentity {
    std::string hostName, serialNumber, version;
    std::optional<std::string> newVersion;  // absent on older boxes
};
struct BoxConfig {
    bool wifiOn = false;
    std::string ssid, password, ip;
    bool upgradeOn = false;
};

// LOCALSTORAGE / SIZE. 0 with `out` filled, -1 otherwise.
int QueryLocalStorage(const CommandTarget& box, StorageSize& out);
// RECOVERY / QUERYCAPACITY. 0 or -1.
int QueryCloudCapacity(const CommandTarget& box, CloudCapacity& out);
// RECOVERY / QUERYDIR: where the box wrote its folder list. 0 or -1.
int QueryFolderListFile(const CommandTarget& box, std::string& folderFilePath);
// RECOVERY / QUERYALLFD: where the box wrote the file list of `folder`. 0, -1 or libcurl's code.
int QueryFolderFiles(const CommandTarget& box, const std::string& folder,
                     std::string& folderFilePath);
// RECOVERY / ADDPERMANENTFOLDER and REMOVEPERMANENTFOLDER. 0, -1 or libcurl's code.
int AddPermanentFolders(const CommandTarget& box, const std::vector<std::string>& folders);
int RemovePermanentFolders(const CommandTarget& box, const std::vector<std::string>& folders);
// RECOVERY / GETLASTTIME. 0 or -1.
int GetCloudLastTime(const CommandTarget& box, std::string& lastTime);
// RECOVERY / QUERYUPLOAD. 0 or -1.
int QueryCloudUpload(const CommandTarget& box, CloudUpload& out);
// RECOVERY / QUERYORDER. 0, or -1 (also for a STATUS beyond an int or a count that is
// negative or beyond an int).
int QueryRestoreOrder(const CommandTarget& box, RestoreOrder& out);
// RECOVERY / START. 0 or -1.
int StartRestore(const CommandTarget& box);
// The three large-file commands wait for the target's long time limit.
// SERVICE / CREATSUPERFILE. 0 or -1.
int CreateSuperFile(const CommandTarget& box, const std::string& path, const std::string& hash,
                    long long fileSize);
// SERVICE / UP_END. 0 or -1.
int UpEnd(const CommandTarget& box, const std::string& path);
// SERVICE / GETLAST_CHILD. 0 with `out` filled, the box's RESULT when it is not 0,
// -1 when the request failed or the answer is unreadable.
int GetLastChild(const CommandTarget& box, const std::string& hash, const std::string& path,
                 LastChild& out);
// SETCFG / GETHOSTNAME. 0 with `out` filled (newVersion only when sent), -1 otherwise.
int GetHostName(const CommandTarget& box, BoxIdentity& out);
// SETCFG / REBOOT and POWEROFF. 0 or -1.
int RebootBox(const CommandTarget& box);
int PowerOffBox(const CommandTarget& box);
// SETCFG / WIRELESS. 0 or -1.
int SetWireless(const CommandTarget& box, const std::string& ssid, const std::string& password);
// SETCFG / WIFI. 0 or -1.
int SetWifi(const CommandTarget& box, bool on);
// GETCFG / GETCONFIG. `out` is cleared first; 0 with it filled, -1 otherwise.
int GetConfig(const CommandTarget& box, BoxConfig& out);
// SETCFG / ACCOUNT: binds the box to the account. libcurl's code when the request
// failed, else 0 with the box's `result` in `code` (1 for an unreadable answer).
int SetAccount(const CommandTarget& box, const std::string& passwd, const std::string& username,
               int& code);

}  // namespace zorvane
