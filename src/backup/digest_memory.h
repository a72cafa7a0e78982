#pragma once

// Content digests of large files taken during this run. A digest holds while the file is
// the same one with the same size and change time, so a retry after a failure compares
// its digest without reading gigabytes again.

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>

namespace zorvane {

// What tells that a file's content may have changed: a write moves its change time.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp& other) const;
};

// Nullopt when the file can't be examined.
std::optional<FileStamp> StampOf(const std::string& path);

class DigestMemory {
public:
    // The digest of `path` when it was taken from the file as it is now.
    std::optional<std::string> find(const std::string& path) const;
    // `stamp` is the file's as it was before the digest was taken.
    void keep(const std::string& path, const FileStamp& stamp, std::string md5);

private:
    struct Known {
        FileStamp stamp;
        std::string md5;
    };
    std::map<std::string, Known> known_;
};

}  // namespace zorvane
