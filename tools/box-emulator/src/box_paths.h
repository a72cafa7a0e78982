#pragma once

// Where a box's storage lives in the stack folder: STACK/box/<serial>/webdav (the share,
// "/zorva/storage/" on the box), STACK/box/<serial>/resume and .../thumbnail.
// Paths that arrive in commands are checked before they touch the file system.

#include <dirent.h>

#include <memory>
#include <string>
#include <string_view>

namespace zorvane::emulator {

inline constexpr std::string_view kStorageRoot = "/zorva/storage/";

struct DirectoryCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// STACK/box/<serial>/<area>; empty when the serial could step out of the stack.
std::string BoxArea(const std::string& stackRoot, std::string_view serial, std::string_view area);

// The local file of a storage path ("/zorva/storage/a/b.bin" -> STACK/box/<serial>/webdav/a/b.bin);
// empty when the path is not under the storage root, names nothing, or holds "." or ".."
// segments.
std::string StorageFile(const std::string& stackRoot, std::string_view serial,
                        std::string_view storagePath);

// A single path segment that names something in its folder.
bool IsPlainName(std::string_view name);

// A relative path made of plain segments only, so it stays below the folder it is
// joined to.
bool IsPlainRelativePath(std::string_view path);

// Creates the folder and its parents (mode 0777 less the umask). 0 or errno.
int MakeFolders(const std::string& path);

// Writes `bytes` to `path` through a temporary file in the same folder. 0 or errno.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace zorvane::emulator
