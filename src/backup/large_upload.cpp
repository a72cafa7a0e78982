// A large file goes up in pieces straight from the source file, resumable:
//
//   stored FileMD5? ──no──> Fresh, digest taken beside the pieces ────────────────┐
//        │ yes                                                                      │
//        v                                                                          │
//   Digest ──> same FileMD5? ──yes──> Resume: GETLAST_CHILD ─(box has it all: done) │
//                   │ no                         │                                  │
//                   └──> Fresh ──────────────────┤                                  │
//                                                v                                  v
//   Fresh: CREATSUPERFILE, empty /resume/<hash>/ ──> Pieces n..last from the file ──> Join (UP_END)
//
// The pieces are exactly those that hold the file's bytes: a size that is a multiple
// of the piece size sends no empty or stale piece after the last full one. The digest
// goes into the row as soon as it is known, so that an attempt cut off in any way (a
// stop, a killed process, a box that went away or answered too late) resumes.

#include <algorithm>
#include <climits>
#include <thread>

#include "backup/backup_engine.h"
#include "backup/box_paths.h"
#include "backup/transfer_progress.h"
#include "foundation/digest.h"
#include "foundation/super_log.h"
#include "foundation/text.h"
#include "protocol/box_commands.h"
#include "protocol/json_message.h"
#include "protocol/webdav.h"

namespace zorvane {
namespace {

constexpr int kDigestFailed = 20001;

int PiecesOf(long long size, long long pieceSize) {
    return static_cast<int>((size + pieceSize - 1) / pieceSize);
}

void LogDigestFailure(const std::string& path) {
    SuperLogWrite(2, "获取MD5值失败，文件 " + path);
}

}  // namespace

int BackupEngine::sendPieces(std::stop_token& stop, const std::string& path, long long size,
                             int first) {
    const BoxPaths paths = BoxPathsOf(account_.machineId, path, false);
    const std::string resume = ResumeFolder(paths.hash);
    const int pieces = PiecesOf(size, sizes_.piece);
    for (int piece = first; piece <= pieces; ++piece) {
        const long long offset = (piece - 1) * sizes_.piece;
        UploadJob job{resume + std::to_string(piece), path, resume};
        job.offset = offset;
        job.length = std::min(sizes_.piece, size - offset);
        TransferProgress progress(*this, stop, false);
        const auto session = davSession();
        if (const int result = FilePut(*session, job, &progress, stop); result != 0) return result;
        if (stop.stop_requested()) return -1;
        piecesDone_ = piece;
        setProgress(static_cast<int>(100LL * piece / pieces));
    }
    return 0;
}

int BackupEngine::uploadLarge(std::stop_token& stop, const BackupRecord& record, long long size,
                              std::string& fileMd5) {
    const std::string& path = record.fileFullPath;
    pieceCount_ = PiecesOf(size, sizes_.piece);
    piecesDone_ = 0;
    progressPercent_ = 0;

    // A first attempt has nothing to resume: its digest is taken on the other core while
    // the pieces go out, instead of in a pass of its own before them.
    if (record.fileMd5.empty()) {
        bool kept = true;
        std::jthread digester([&](std::stop_token own) {
            if (FileMd5(path, fileMd5, own) == 0 && !fileMd5.empty())
                kept = writeResult(record, kSuccessPending, fileMd5);
        });
        const int result = sendLarge(stop, path, size, LargeUploadStep::Fresh);
        if (stop.stop_requested()) digester.request_stop();
        digester.join();
        if (!kept) keepUnwritten(record, kSuccessPending, fileMd5, false);
        if (fileMd5.empty()) {
            if (stop.stop_requested()) return result;
            LogDigestFailure(path);
            return kDigestFailed;
        }
        return result;
    }
    if (FileMd5(path, fileMd5, stop) != 0 || fileMd5.empty()) {
        if (stop.stop_requested()) return -1;
        LogDigestFailure(path);
        return kDigestFailed;
    }
    if (fileMd5 == record.fileMd5) return sendLarge(stop, path, size, LargeUploadStep::Resume);
    if (!writeResult(record, kSuccessPending, fileMd5))
        keepUnwritten(record, kSuccessPending, fileMd5, false);
    return sendLarge(stop, path, size, LargeUploadStep::Fresh);
}

int BackupEngine::sendLarge(std::stop_token& stop, const std::string& path, long long size,
                            LargeUploadStep step) {
    const BoxPaths paths = BoxPathsOf(account_.machineId, path, false);
    const std::shared_ptr<const Session> signedIn = session_.current();
    CommandTarget box{signedIn->commandUrl, signedIn->sessionToken};
    box.longTimeoutSeconds = static_cast<long>(timing_.largeCommandLimit.count());
    box.stop = stop;
    const std::string resume = ResumeFolder(paths.hash);
    const std::string hash = std::to_string(paths.hash);
    // Every WebDAV call runs in a session of its own, as the box expects.
    auto dav = [this](auto&& operation) {
        const auto session = davSession();
        return operation(*session);
    };
    if (const int r = dav([&](BoxDavSession& s) { return FolderMake(s, paths.davFolder, stop); });
        r != 0)
        return r;

    int first = 1;
    if (step == LargeUploadStep::Resume) {
        LastChild child;
        const int last = GetLastChild(box, hash, paths.storagePath, child);
        if (last < 0) return last;
        if (last == 1) return 0;  // the box has the whole file
        // The first piece the box lacks: one past the last at most, else no usable answer.
        const std::optional<long long> named =
            NumberInRange(child.childFileName, LLONG_MIN, pieceCount_ + 1LL);
        if (!named) {
            SuperLogWrite(2, "续传位置无效: " + child.childFileName + ", 文件 " + path);
            return -1;
        }
        first = static_cast<int>(std::max(1LL, *named));
        if (const int r = CreateSuperFile(box, paths.storagePath, hash, size); r != 0) return r;
        if (const int r = dav([&](BoxDavSession& s) { return FolderMake(s, resume, stop); });
            r != 0)
            return r;
        piecesDone_ = first - 1;
        setProgress(static_cast<int>(100LL * (first - 1) / pieceCount_));
    } else {
        if (const int r = CreateSuperFile(box, paths.storagePath, hash, size); r != 0) return r;
        const int emptied = dav([&](BoxDavSession& s) {
            if (const int r = FolderMake(s, resume, stop); r != 0) return r;
            if (const int r = FolderDel(s, resume, stop); r != 0) return r;
            return FolderMake(s, resume, stop);
        });
        if (emptied != 0) return emptied;
    }
    if (const int r = sendPieces(stop, path, size, first); r != 0) return r;
    return UpEnd(box, paths.storagePath);
}

}  // namespace zorvane
