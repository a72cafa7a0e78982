/*
 * Maps serials and storage paths from commands to local files, and creates folders and files
 * there. The path functions work on text alone and answer with an empty string when a name is
 * refused, so callers must test for that before using the result. The two functions that touch the
 * disk return 0 or an errno value.
 */
#include "box_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/unique_fd.h"

namespace zorvane::emulator {

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool IsPlainRelativePath(std::string_view path) {
    if (path.empty()) return false;
    std::size_t start = 0;
    // The "<=" gives a trailing slash its own empty segment: "a/" yields "a" and then "", which is
    // refused. "/a" and "a//b" fail the same way.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (!IsPlainName(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

// Only the serial is checked; `area` is joined as it comes.
std::string BoxArea(const std::string& stackRoot, std::string_view serial, std::string_view area) {
    if (!IsPlainName(serial)) return {};
    return stackRoot + "/box/" + std::string(serial) + "/" + std::string(area);
}

std::string StorageFile(const std::string& stackRoot, std::string_view serial,
                        std::string_view storagePath) {
    if (!storagePath.starts_with(kStorageRoot)) return {};
    const auto relative = storagePath.substr(kStorageRoot.size());
    if (!IsPlainRelativePath(relative)) return {};
    const auto share = BoxArea(stackRoot, serial, "webdav");
    return share.empty() ? std::string() : share + "/" + std::string(relative);
}

int MakeFolders(const std::string& path) {
    // For "/a/b" this makes "/a" and then "/a/b"; starting at 1 skips the empty prefix before the
    // leading slash.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const auto prefix = path.substr(0, at);
        if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so the final path is
    // checked to be a folder.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

int WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const auto slash = path.rfind('/');
    // "/a/b.bin" is written as "/a/.b.bin.part". Without a slash, npos + 1 wraps to 0 and the
    // temporary file lands in the current folder.
    const auto temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".part";
    {
        UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!fd) return errno;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const auto n = write(fd.get(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // Saved first, because unlink may overwrite errno.
                const int error = n < 0 ? errno : EIO;
                unlink(temp.c_str());
                return error;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    // The block above has closed the file by now; the rename then replaces `path` in one step.
    if (rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        return error;
    }
    return 0;
}

}  // namespace zorvane::emulator
