#include "backup/box_paths.h"

#include "foundation/digest.h"
#include "foundation/text.h"

namespace zorvane {
namespace {

constexpr char kBackupShare[] = "vu备份/";
constexpr char kDavRoot[] = "/webdav/";
constexpr char kStorageRoot[] = "/zorva/storage/";

}  // namespace

BoxPaths BoxPathsOf(std::string_view machineId, std::string_view localPath, bool isFolder) {
    const std::string local = isFolder ? std::string(localPath) + "/" : std::string(localPath);
    const std::size_t slash = local.find_last_of('/');
    const std::string folder = local.substr(0, slash + 1);  // begins and ends with "/"
    const std::string name = local.substr(slash + 1);
    const std::string prefix = kBackupShare + std::string(machineId);

    BoxPaths paths;
    // The identity holds the disk's serial, which may have any byte.
    paths.davFolder = EscapeNonAscii(kDavRoot + EscapePathSpecials(prefix + folder));
    paths.davFile = paths.davFolder + EscapeNonAscii(EscapePathSpecials(name));
    paths.storagePath = kStorageRoot + prefix + folder + name;
    paths.hash = static_cast<std::int32_t>(ElfHash(paths.storagePath));
    return paths;
}

std::string ResumeFolder(std::int32_t hash) {
    return "/resume/" + std::to_string(hash) + "/";
}

std::string ThumbnailFolder(std::int32_t hash) {
    return "/thumbnail/" + std::to_string(hash) + "/";
}

}  // namespace zorvane
