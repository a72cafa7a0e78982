#pragma once

// Where a local item lives on the box. The backup share keeps one folder per PC,
// named by its machine identity, under which the item's absolute path repeats:
// /home/me/a b?.txt of PC1-SN goes to /webdav/vu备份/PC1-SN/home/me/a%20b%3f.txt (with
// vu备份 escaped too), and the box keeps it under its own name.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorvane {

struct BoxPaths {
    std::string davFolder;    // escaped WebDAV folder of the item, ends with "/"
    std::string davFile;      // escaped WebDAV path of the file
    std::string storagePath;  // the box's own file path, UTF-8, for commands
    std::int32_t hash = 0;    // names the resume and thumbnail folders
};

// `localPath` is absolute; a folder is given without its final "/".
BoxPaths BoxPathsOf(std::string_view machineId, std::string_view localPath, bool isFolder);

std::string ResumeFolder(std::int32_t hash);
std::string ThumbnailFolder(std::int32_t hash);

}  // namespace zorvane
