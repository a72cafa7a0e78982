#include "backup/folder_return.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "backup/folder_rules.h"
#include "foundation/unique_fd.h"

namespace zorvane {
namespace {

// What brings a folder into a parent, what opens it (a changed mode, of the parent or of
// a folder in it), and what takes the parent itself away.
constexpr std::uint32_t kArrivals =
    IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr int kFirstLookMs = 1000;
constexpr int kLongestLookMs = 60000;

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "/a/b/c/" -> "/a/b" -> "/a" -> "/": the nearest that exists as a folder.
std::string NearestExisting(std::string path) {
    while (!path.empty() && path.back() == '/' && path.size() > 1) path.pop_back();
    while (path.size() > 1 && !IsFolder(path)) {
        const std::size_t slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
    return path;
}

// A folder that exists but cannot be read cannot be watched itself: its parent sees its
// mode change.
std::string WatchPoint(const std::string& folder) {
    const std::string nearest = NearestExisting(folder);
    if (nearest != FolderWithoutSlash(folder) || nearest == "/") return nearest;
    const std::size_t slash = nearest.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : nearest.substr(0, slash);
}

}  // namespace

// Reaching an entry needs the search right: "." is looked up inside the opened folder.
bool FolderReadable(const std::string& folder) {
    const UniqueFd opened(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened) return false;
    const UniqueFd searched(openat(opened.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return static_cast<bool>(searched);
}

FolderReturn::FolderReturn(std::string folder, std::function<void()> returned)
    : folder_(std::move(folder)),
      returned_(std::move(returned)),
      waiting_([this](std::stop_token stop) { wait(stop); }) {}

FolderReturn::~FolderReturn() = default;

void FolderReturn::wait(std::stop_token stop) {
    const UniqueFd notify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    const UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!notify || !wake) return;
    const std::stop_callback woken(stop, [&wake] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wake.get(), &one, sizeof one);
    });
    int watch = -1;
    int unwatchedWaitMs = kFirstLookMs;
    char buffer[4096];
    while (!stop.stop_requested()) {
        // Armed before the look, so that a folder made between the two is not missed.
        if (watch >= 0) inotify_rm_watch(notify.get(), watch);
        const std::string point = WatchPoint(folder_);
        watch = inotify_add_watch(notify.get(), point.c_str(), kArrivals);
        if (FolderReadable(folder_)) {
            returned_();
            return;
        }
        // A level made below the point before the watch was armed would make the next one
        // where this watch never sees it: that level is watched instead.
        if (watch >= 0 && WatchPoint(folder_) != point) continue;
        int waitMs = -1;
        if (watch < 0) {
            waitMs = unwatchedWaitMs;
            unwatchedWaitMs = std::min(unwatchedWaitMs * 2, kLongestLookMs);
        }
        pollfd fds[2] = {{notify.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
        if (poll(fds, 2, waitMs) < 0 && errno != EINTR) return;
        while (read(notify.get(), buffer, sizeof buffer) > 0) {
        }
    }
}

}  // namespace zorvane
