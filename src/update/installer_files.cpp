/*
 * Handles the installer's local side: a private folder, a file name built from parsed version
 * numbers, the removal of leftovers and the hand-over to xdg-open. Folder and name are the two
 * halves of the download path, and the name's fixed prefix is what the clean-up recognises later.
 * The clean-up reports no failures; the other steps that can fail answer nullopt or -1.
 */
#include "update/installer_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "foundation/unique_fd.h"
#include "update/update_descriptor.h"

extern char** environ;

namespace zorvane {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

constexpr std::string_view kInstallerEndings[] = {".run", ".deb", ".rpm", ".AppImage"};

void DeleteInstallersIn(const std::string& folder) {
    const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return;
    const std::size_t prefixLength = std::strlen(kInstallerPrefix);
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strncmp(entry->d_name, kInstallerPrefix, prefixLength) != 0) continue;
        struct stat st {};
        // Links are not followed, so a link to a folder counts as a file and the link itself goes,
        // not its target.
        if (fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISDIR(st.st_mode))
            continue;
        unlinkat(dirfd(dir.get()), entry->d_name, 0);
    }
}

}  // namespace

std::string InstallerFolder(const std::string& dataFolder) {
    return dataFolder + "/installer";
}

std::optional<std::string> PrepareInstallerFolder(const std::string& dataFolder) {
    if (dataFolder.empty()) return std::nullopt;
    const std::string folder = InstallerFolder(dataFolder);
    // mkdir also gives EEXIST when a file or a link has this name; the open below then turns those
    // away.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    // Opened without following a link: what is checked and tightened is this very folder.
    const UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd || fstat(fd.get(), &st) != 0 || st.st_uid != getuid()) return std::nullopt;
    // Any group or other bit, as in 0755, resets the mode to 0700.
    if ((st.st_mode & 0077) != 0 && fchmod(fd.get(), 0700) != 0) return std::nullopt;
    return folder;
}

std::optional<std::string> InstallerFileName(std::string_view version, std::string_view address) {
    const std::optional<VersionNumbers> numbers = ParseVersion(version);
    if (!numbers) return std::nullopt;
    std::string name = kInstallerPrefix;
    for (std::size_t i = 0; i < numbers->size(); ++i)
        name += (i == 0 ? "-" : ".") + std::to_string((*numbers)[i]);
    // Query and fragment are cut first, so "a.deb?x=1" still ends in ".deb"; with neither, substr
    // keeps the whole address.
    const std::string_view path = address.substr(0, address.find_first_of("?#"));
    for (const std::string_view ending : kInstallerEndings) {
        if (path.ends_with(ending)) {
            name += ending;
            break;
        }
    }
    return name;
}

void DeleteOldInstallers(const std::string& dataFolder) {
    // Without this, an empty name would lead to "/installer" at the file system's root.
    if (dataFolder.empty()) return;
    DeleteInstallersIn(InstallerFolder(dataFolder));
    DeleteInstallersIn(dataFolder);
}

int StartInstaller(const std::string& path) {
    std::string program = "xdg-open";
    std::string file = path;
    char* argv[] = {program.data(), file.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // An end by a signal counts as failure, just like a non-zero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

}  // namespace zorvane
