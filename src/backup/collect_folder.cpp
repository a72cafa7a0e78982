#include "backup/collect_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "backup/folder_rules.h"
#include "foundation/digest.h"
#include "foundation/unique_fd.h"

namespace zorvane {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

BackupRecord MakeRecord(std::string_view account, const std::string& path, EntryKind kind,
                        const struct statx& info) {
    BackupRecord record{std::string(account), path, PathMd5(path), 0, 0, "", kSuccessPending};
    if (kind == EntryKind::File) {
        record.createTime = CreateTimeOf(info);
        record.modifyTime = ModifyTimeOf(info);
    }
    return record;
}

void Collect(int folderFd, const std::string& base, std::string_view account, BackupBatch& batch) {
    std::unique_ptr<DIR, DirCloser> dir(fdopendir(folderFd));
    if (!dir) {
        close(folderFd);
        return;
    }
    const int dirFd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        struct statx info {};
        const EntryKind kind = KindOfEntry(dirFd, entry->d_name, info);
        if (kind == EntryKind::Skip) continue;
        const std::string path = base + "/" + std::string(name);
        batch[path] = MakeRecord(account, path, kind, info);
        if (kind != EntryKind::Folder) continue;
        const int child =
            openat(dirFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) Collect(child, path, account, batch);
    }
}

std::string WithoutSlash(const std::string& folder) {
    return folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
}

}  // namespace

void CollectFolder(const std::string& folder, std::string_view account, BackupBatch& batch) {
    const std::string base = WithoutSlash(folder);
    const int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) Collect(fd, base == "/" ? "" : base, account, batch);
}

bool RecordOfPath(const std::string& path, std::string_view account, BackupRecord& record) {
    const std::string plain = WithoutSlash(path);
    const std::size_t slash = plain.find_last_of('/');
    if (slash == std::string::npos || slash + 1 == plain.size()) return false;
    const std::string parent = slash == 0 ? "/" : plain.substr(0, slash);
    const std::string name = plain.substr(slash + 1);
    UniqueFd parentFd(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd) return false;
    struct statx info {};
    const EntryKind kind = KindOfEntry(parentFd.get(), name.c_str(), info);
    if (kind == EntryKind::Skip) return false;
    record = MakeRecord(account, plain, kind, info);
    return true;
}

}  // namespace zorvane
