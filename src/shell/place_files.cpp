#include "shell/place_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "foundation/unique_fd.h"
#include "foundation/xdg.h"
#include "shell/drive_names.h"

namespace zorvane {
namespace {

constexpr char kDriveIconName[] = "ZvDisk.svg";

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

int ReadPlaceFile(const std::string& path, std::string& text) {
    text.clear();
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return errno == ENOENT ? 1 : -1;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) return 0;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

int ReplacePlaceFile(const std::string& path, std::string_view text, mode_t mode) {
    const std::string folder = FolderOf(path);
    if (!MakeFolder(folder, 0755)) return -1;
    struct stat existing {};
    if (stat(path.c_str(), &existing) == 0) mode = existing.st_mode & 07777;
    std::string temporary = path + ".XXXXXX";
    UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) return -1;
    const bool written = fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), text) &&
                         fsync(fd.get()) == 0 && close(fd.release()) == 0;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return -1;
    }
    return 0;
}

int RemovePlaceFile(const std::string& path) {
    return unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : -1;
}

std::string BookmarksFile() {
    return XdgConfigHome() + "/gtk-3.0/bookmarks";
}

std::string AutostartFile() {
    return XdgConfigHome() + "/autostart/zorvane.desktop";
}

// A desktop set to the home folder itself is the user's way of having none.
std::string DesktopLinkFile() {
    std::string desktop = XdgUserDir("DESKTOP");
    while (desktop.size() > 1 && desktop.back() == '/') desktop.pop_back();
    std::string home = HomeFolder();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (desktop.empty() || desktop == home) return {};
    return desktop + "/" + kShareName + ".desktop";
}

std::string DriveIconPath(const std::string& programFolder) {
    return programFolder + "/" + kDriveIconName;
}

}  // namespace zorvane
