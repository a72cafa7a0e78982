#pragma once

// The emulator's whole state, kept in one JSON file that tests may edit at any time:
// it is read again whenever the file changes and written back (temp file + rename)
// after every change the emulator makes.

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace zorvane::emulator {

class StateStore {
public:
    explicit StateStore(std::string path);

    // Reads the file; a missing file gives an empty state. 0, or -1 when it is not JSON.
    int load();

    // Runs `work` on the current state under the store's lock; when `work` sets
    // `changed`, the state is written back before the lock is released.
    void use(const std::function<void(nlohmann::json& state, bool& changed)>& work);

    nlohmann::json snapshot();

    // Replaces the whole state. 0, or -1 when it could not be written.
    int replace(nlohmann::json state);

private:
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        long long mtimeNs = -1;
        bool operator==(const FileIdentity&) const = default;
    };

    bool readIdentity(FileIdentity& identity) const;
    void refreshLocked();
    int saveLocked();

    std::mutex mutex_;
    std::string path_;
    nlohmann::json state_ = nlohmann::json::object();
    FileIdentity seen_;
};

}  // namespace zorvane::emulator
