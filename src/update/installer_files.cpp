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

extern char** environ;

namespace zorvane {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

void DeleteOldInstallers(const std::string& dataFolder) {
    if (dataFolder.empty()) return;
    const std::unique_ptr<DIR, DirCloser> dir(opendir(dataFolder.c_str()));
    if (!dir) return;
    const std::size_t prefixLength = std::strlen(kInstallerPrefix);
    while (const dirent* entry = readdir(dir.get())) {
        if (std::strncmp(entry->d_name, kInstallerPrefix, prefixLength) != 0) continue;
        struct stat st {};
        if (fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISDIR(st.st_mode))
            continue;
        unlinkat(dirfd(dir.get()), entry->d_name, 0);
    }
}

std::optional<std::string> InstallerLocalPath(const std::string& dataFolder,
                                              const std::string& address) {
    const std::string name = address.substr(address.find_last_of('/') + 1);
    if (dataFolder.empty() || name.empty() || name == "." || name == "..") return std::nullopt;
    return dataFolder + "/" + name;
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
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

}  // namespace zorvane
