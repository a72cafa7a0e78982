#include "large_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "box_call.h"
#include "box_paths.h"
#include "foundation/digest.h"
#include "foundation/unique_fd.h"
#include "wire_text.h"

namespace zorvane::emulator {

// Counts up from piece 1 while each piece has exactly the expected size, which for the last one is
// the remainder. With pieceSize 100 and totalSize 250, the sizes 100, 100, 50 end with next 4,
// bytesHave 250 and complete set; if piece 2 held 60 bytes, the scan would stop at next 2 with
// bytesHave 100.
PieceScan ScanPieces(const std::map<long long, long long>& pieces, long long totalSize,
                     long long pieceSize) {
    PieceScan scan;
    for (;; ++scan.next) {
        // Tested before the lookup, so on completion next is one past the last piece used.
        if (totalSize >= 0 && scan.bytesHave == totalSize) {
            scan.complete = true;
            return scan;
        }
        const auto piece = pieces.find(scan.next);
        if (piece == pieces.end()) return scan;
        const auto expected =
            totalSize >= 0 ? std::min(pieceSize, totalSize - scan.bytesHave) : pieceSize;
        if (piece->second != expected) return scan;
        scan.bytesHave += expected;
    }
}

namespace {

// Error codes of our own making for UP_END (see README).
constexpr const char* kNotRegistered = "2";
constexpr const char* kPiecesIncomplete = "3";
constexpr const char* kDigestMismatch = "4";

// An optional minus sign and 1 to 11 digits. The hash becomes a folder name under the resume area,
// so slashes and dots must not get through.
bool IsHash(std::string_view hash) {
    if (hash.starts_with('-')) hash.remove_prefix(1);
    return !hash.empty() && hash.size() <= 11 &&
           std::all_of(hash.begin(), hash.end(), [](char c) { return c >= '0' && c <= '9'; });
}

long long PieceSizeOf(const nlohmann::json& box) {
    const auto size = NumberAt(box, "pieceSize");
    return size > 0 ? size : kPieceSize;
}

// Stays empty when BoxArea gives no folder, so that the hash is not appended to an empty root;
// opendir then fails on the empty path and ListPieces reports no pieces.
std::string ResumeFolder(const BoxCall& call, const std::string& hash) {
    const auto resume = BoxArea(call.stackRoot, TextAt(call.box, "serial"), "resume");
    return resume.empty() ? resume : resume + "/" + hash;
}

std::map<long long, long long> ListPieces(const std::string& folder) {
    std::map<long long, long long> pieces;
    Directory dir(opendir(folder.c_str()));
    if (!dir) return pieces;
    while (const auto* item = readdir(dir.get())) {
        long long number = 0;
        const std::string_view name = item->d_name;
        // A name with a leading zero is skipped: "01" would count as piece 1, but the join
        // rebuilds names with to_string and would open "1".
        if (name.starts_with('0') || !ParseDecimal(name, number) || number <= 0) continue;
        struct stat info {};
        const auto path = folder + "/" + item->d_name;
        if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) pieces[number] = info.st_size;
    }
    return pieces;
}

// Gives -1 for a missing path or anything but a regular file, which differs from every size
// CreateSuperFile registers.
long long FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : -1;
}

// Unlinks just the pieces that were listed. If the folder holds anything else, rmdir fails and
// leaves it in place.
void RemoveFolder(const std::string& folder, const std::map<long long, long long>& pieces) {
    for (const auto& [number, size] : pieces)
        unlink((folder + "/" + std::to_string(number)).c_str());
    rmdir(folder.c_str());
}

// A plain copy through a buffer: on tmpfs, where the benchmarks keep the box's storage, the
// kernel's own copy (copy_file_range) is no faster, and with huge pages several times slower.
int CopyInto(int to, const std::string& from, Md5Stream* digest) {
    UniqueFd in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return errno;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const auto n = read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (digest) digest->update(buffer.data(), static_cast<std::size_t>(n));
        for (ssize_t done = 0; done < n;) {
            const auto written =
                write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return written < 0 ? errno : EIO;
            done += written;
        }
    }
}

// Joins pieces 1..count of `folder` into the file `joined`; with `md5` given, the digest
// of the joined bytes goes there. 0 or errno (then no file is left behind).
int JoinPieces(const std::string& folder, long long count, const std::string& joined,
               std::string* md5) {
    Md5Stream digest;
    UniqueFd out(open(joined.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out) return errno;
    for (long long n = 1; n <= count; ++n) {
        // The output stays open across the pieces, so each one lands right after the one before;
        // the digest runs on across them in the same way.
        if (const int error =
                CopyInto(out.get(), folder + "/" + std::to_string(n), md5 ? &digest : nullptr)) {
            unlink(joined.c_str());
            return error;
        }
    }
    if (md5) *md5 = Md5Hex(digest.finish());
    return 0;
}

// Registers an upload and replaces any record with the same hash, so its joined mark starts again
// at false. StorageFile is asked only to refuse a path it can't map; the record keeps the path as
// sent by the client, not the place on disk.
nlohmann::json CreateSuperFile(BoxCall& call) {
    const auto path = Member(call.request, "PATH");
    const auto hash = Member(call.request, "HASH");
    const auto sizeText = Member(call.request, "FILESIZE");
    long long size = 0;
    if (!path || !hash || !sizeText || !IsHash(*hash) || !ParseDecimal(*sizeText, size) ||
        size <= 0 || StorageFile(call.stackRoot, TextAt(call.box, "serial"), *path).empty()) {
        return Result(kBadRequest);
    }
    ObjectAt(call.box, "largeFiles")[*hash] = {
        {"path", StateText(*path)}, {"size", size}, {"joined", false}};
    call.changed = true;
    return Result("0");
}

nlohmann::json LastChild(BoxCall& call) {
    const auto hash = Member(call.request, "HASH");
    const auto path = Member(call.request, "PATH");
    if (!hash || !path || !IsHash(*hash)) return Result(kBadRequest);
    const auto& files = ObjectAt(call.box, "largeFiles");
    const auto registered = files.find(*hash);
    // Stays -1 for an unregistered hash: with a piece size of 100, the sizes 100 and 40 then give
    // CHILDFILENAME 2 and FILESIZED 100.
    long long size = -1;
    if (registered != files.end() && registered->is_object()) {
        size = NumberAt(*registered, "size");
        const auto stored =
            StorageFile(call.stackRoot, TextAt(call.box, "serial"), TextAt(*registered, "path"));
        // The joined mark alone isn't enough: if the stored file is gone or has another size, the
        // client is told which piece to send instead.
        if (FlagAt(*registered, "joined", false) && FileSize(stored) == size) return Result("1");
    }
    const auto scan =
        ScanPieces(ListPieces(ResumeFolder(call, *hash)), size, PieceSizeOf(call.box));
    auto answer = Result("0");
    answer["CHILDFILENAME"] = std::to_string(scan.next);
    answer["FILESIZED"] = std::to_string(scan.bytesHave);
    return answer;
}

nlohmann::json UpEnd(BoxCall& call) {
    const auto path = Member(call.request, "PATH");
    if (!path) return Result(kBadRequest);
    const auto target = StorageFile(call.stackRoot, TextAt(call.box, "serial"), *path);
    if (target.empty()) return Result(kBadRequest);

    auto& files = ObjectAt(call.box, "largeFiles");
    auto registered = files.end();
    // The request names a path while records are keyed by hash, so several records may match. The
    // last one not yet joined wins; if all are joined, the first match is kept.
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->is_object() && TextAt(*it, "path") == StateText(*path) &&
            (registered == files.end() || !FlagAt(*it, "joined", false))) {
            registered = it;
        }
    }
    if (registered == files.end()) return Result(kNotRegistered);

    const auto size = NumberAt(*registered, "size");
    const auto folder = ResumeFolder(call, registered.key());
    const auto pieces = ListPieces(folder);
    const auto scan = ScanPieces(pieces, size, PieceSizeOf(call.box));
    // Pieces after the last one may only be empty: anything in them would be stale bytes.
    const bool extraBytes = std::any_of(pieces.begin(), pieces.end(), [&](const auto& piece) {
        // When the scan is complete, next is one past the last piece: after two full pieces an
        // empty piece 3 passes, but one with a single byte does not.
        return piece.first >= scan.next && piece.second != 0;
    });
    if (!scan.complete || extraBytes) return Result(kPiecesIncomplete);

    const auto slash = target.rfind('/');
    // The temporary file lies in the target's own folder because rename can't cross file systems:
    // "/a/b.bin" is joined as "/a/.b.bin.joining".
    const auto joined = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".joining";
    // The digest is only taken for a test that set the one it expects.
    const auto expected = TextAt(SectionAt(call.box, "expectedMd5"), StateText(*path).c_str());
    std::string md5;
    if (MakeFolders(target.substr(0, slash)) != 0 ||
        JoinPieces(folder, scan.next - 1, joined, expected.empty() ? nullptr : &md5) != 0) {
        return Result(kStorageFailure);
    }
    auto& entry = *registered;
    // Set before the digest check, so that the md5 put into the record counts as a change on a
    // mismatch too.
    call.changed = true;
    if (!expected.empty()) {
        entry["md5"] = md5;
        if (expected != md5) {
            unlink(joined.c_str());
            return Result(kDigestMismatch);
        }
    }
    if (rename(joined.c_str(), target.c_str()) != 0) {
        unlink(joined.c_str());
        return Result(kStorageFailure);
    }
    entry["joined"] = true;
    // The pieces go last, so a failure in any step above leaves them for another try.
    RemoveFolder(folder, pieces);
    return Result("0");
}

}  // namespace

void AddServiceCommands(CommandTable& table) {
    table["SERVICE/CREATSUPERFILE"] = CreateSuperFile;
    table["SERVICE/UP_END"] = UpEnd;
    table["SERVICE/GETLAST_CHILD"] = LastChild;
}

}  // namespace zorvane::emulator
