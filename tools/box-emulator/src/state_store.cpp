/*
 * Holds a JSON object in memory and keeps it in step with a file that may also be edited from
 * outside. Under one mutex, use and snapshot first reload the file if its device, inode, size or
 * time differs from what was last seen. Changes go back through a temporary file and a rename,
 * after which the new identity is noted so that the store's own write causes no reload.
 */
#include "state_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "foundation/unique_fd.h"

namespace zorvane::emulator {
namespace {

bool ReadObject(const std::string& path, nlohmann::json& out) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions gives a discarded value on bad text; out is assigned only on
    // success, so the caller keeps its present state.
    auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return false;
    out = std::move(parsed);
    return true;
}

}  // namespace

StateStore::StateStore(std::string path) : path_(std::move(path)) {}

bool StateStore::readIdentity(FileIdentity& identity) const {
    struct stat info {};
    if (stat(path_.c_str(), &info) != 0) return false;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.mtimeNs =
        static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return true;
}

// A missing file is a valid start with an empty object, while a file that exists but holds no JSON
// object is an error.
int StateStore::load() {
    std::lock_guard lock(mutex_);
    FileIdentity identity;
    if (!readIdentity(identity)) {
        state_ = nlohmann::json::object();
        seen_ = {};
        return 0;
    }
    seen_ = identity;
    if (!ReadObject(path_, state_)) {
        std::fprintf(stderr, "box-emulator: %s is not a JSON object\n", path_.c_str());
        return -1;
    }
    return 0;
}

void StateStore::refreshLocked() {
    FileIdentity identity;
    // If the file has vanished, the state in memory stays in use.
    if (!readIdentity(identity) || identity == seen_) return;
    // A file caught halfway through a write is read again on the next request.
    if (ReadObject(path_, state_)) seen_ = identity;
}

int StateStore::saveLocked() {
    // dump would throw on invalid UTF-8 in a string; the replace handler writes U+FFFD instead.
    const auto text = state_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const auto temp = path_ + ".tmp." + std::to_string(getpid());
    {
        UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!fd) return -1;
        std::size_t done = 0;
        while (done < text.size()) {
            const auto n = write(fd.get(), text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                unlink(temp.c_str());
                return -1;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    // The rename swaps in the finished file in one step, so a reader finds the old text or the new
    // one, not a part.
    if (rename(temp.c_str(), path_.c_str()) != 0) {
        unlink(temp.c_str());
        return -1;
    }
    readIdentity(seen_);
    return 0;
}

void StateStore::use(const std::function<void(nlohmann::json&, bool&)>& work) {
    std::lock_guard lock(mutex_);
    refreshLocked();
    bool changed = false;
    work(state_, changed);
    // A change that work doesn't flag stays in memory only and is lost at the next reload. After a
    // failed save the change is kept in memory too.
    if (changed && saveLocked() != 0) {
        std::fprintf(stderr, "box-emulator: cannot write %s\n", path_.c_str());
    }
}

nlohmann::json StateStore::snapshot() {
    std::lock_guard lock(mutex_);
    refreshLocked();
    return state_;
}

// No refresh comes first, since the file's content is overwritten anyway. On -1 the new state is
// already in memory.
int StateStore::replace(nlohmann::json state) {
    std::lock_guard lock(mutex_);
    state_ = std::move(state);
    return saveLocked();
}

}  // namespace zorvane::emulator
