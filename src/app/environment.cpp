#include "app/environment.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "app/disk_serial.h"
#include "foundation/unique_fd.h"
#include "foundation/xdg.h"

namespace zorvane {
namespace {

bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 0077) == 0;
}

// A folder this user made with a looser mode, or that an older build left so, becomes
// user-only; one owned by someone else is left alone.
void TightenToUserOnly(const std::string& path) {
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (fd && fstat(fd.get(), &st) == 0 && st.st_uid == getuid() && (st.st_mode & 0077) != 0)
        fchmod(fd.get(), 0700);
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string ResolveHostName() {
    const std::string host = HostName();
    if (host.empty()) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return {};
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    return inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) ? text : "";
}

std::string FirstInterfaceAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    for (const ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) && IsUsableLocalAddress(text))
            return text;
    }
    return {};
}

}  // namespace

std::string PrivateTempFolder() {
    if (const std::string runtime = XdgRuntimeDir(); !runtime.empty()) {
        const std::string folder = runtime + "/zorvane";
        if (MakeFolder(folder, 0700) && IsPrivateFolder(folder)) return folder + "/";
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
    const std::string folder = base + "/zorvane-" + std::to_string(getuid());
    // A shared /tmp lets anyone create that name first; use it only if it is ours alone.
    mkdir(folder.c_str(), 0700);
    return IsPrivateFolder(folder) ? folder + "/" : std::string();
}

std::string ProgramFolder() {
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(0, exe.find_last_of('/'));
}

void PrepareFolders(AppState& app) {
    app.tempFolder = PrivateTempFolder();
    app.dataFolder = XdgDataHome() + "/zorvane";
    MakeFolder(app.dataFolder, 0700);
    TightenToUserOnly(app.dataFolder);
    app.picturesFolder = XdgPicturesDir() + "/zorvane";
    MakeFolder(app.picturesFolder, 0755);
    const std::string home = HomeFolder();
    char real[PATH_MAX] = {};
    app.homeFolder = realpath(home.c_str(), real) ? real : home;
    app.programFolder = ProgramFolder();
}

std::string MachineIdentity() {
    return HostName() + "-" + ReadDiskSerial();
}

bool IsUsableLocalAddress(std::string_view address) {
    if (address.size() < 7 || address.size() > 15) return false;
    in_addr parsed{};
    const std::string text(address);
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return false;
    return (ntohl(parsed.s_addr) >> 24) != 127;
}

std::string FindLocalAddress() {
    if (std::string address = FirstInterfaceAddress(); !address.empty()) return address;
    std::string resolved = ResolveHostName();
    return IsUsableLocalAddress(resolved) ? resolved : std::string();
}

}  // namespace zorvane
