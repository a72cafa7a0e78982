#include "backup/digest_memory.h"

#include <utility>

namespace zorvane {
namespace {

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool FileStamp::operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

std::optional<std::string> DigestMemory::find(const std::string& path) const {
    const auto found = known_.find(path);
    if (found == known_.end()) return std::nullopt;
    const std::optional<FileStamp> now = StampOf(path);
    if (!now || !(*now == found->second.stamp)) return std::nullopt;
    return found->second.md5;
}

void DigestMemory::keep(const std::string& path, const FileStamp& stamp, std::string md5) {
    known_.insert_or_assign(path, Known{stamp, std::move(md5)});
}

}  // namespace zorvane
