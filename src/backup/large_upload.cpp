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
// is kept with the row whatever the outcome, so that a cut-off attempt can resume.

#include <algorithm>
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

int PiecesOf(long long size) {
    return static_cast<int>((size + kPieceSize - 1) / kPieceSize);
}

}  // namespace

int BackupEngine::sendPieces(std::stop_token& stop, const std::string& path, long long size,
                             int first) {
    const BoxPaths paths = BoxPathsOf(app_.machineId, path, false);
    const std::string resume = ResumeFolder(paths.hash);
    const int pieces = PiecesOf(size);
    for (int piece = first; piece <= pieces; ++piece) {
        const long long offset = (piece - 1) * kPieceSize;
        UploadJob job{resume + std::to_string(piece), path, resume};
        job.offset = offset;
        job.length = std::min(kPieceSize, size - offset);
        TransferProgress progress(*this, stop, false);
        BoxDavSession session(app_.boxHost, app_.boxPort, davCredentials());
        if (const int result = FilePut(session, job, &progress); result != 0) return result;
        if (stop.stop_requested()) return -1;
        piecesDone_ = piece;
        setProgress(100 * piece / pieces);
    }
    return 0;
}

int BackupEngine::uploadLarge(std::stop_token& stop, const BackupRecord& record, long long size,
                              std::string& fileMd5) {
    const std::string& path = record.fileFullPath;
    pieceCount_ = PiecesOf(size);
    piecesDone_ = 0;
    progressPercent_ = 0;

    // A first attempt has nothing to resume: its digest is taken on the other core while
    // the pieces go out, instead of in a pass of its own before them.
    if (record.fileMd5.empty()) {
        std::jthread digester(
            [&path, &fileMd5](std::stop_token own) { FileMd5(path, fileMd5, own); });
        const int result = sendLarge(stop, path, size, LargeUploadStep::Fresh);
        // A cut-off attempt still keeps the whole digest, for the next one to resume.
        if (stop.stop_requested()) digester.request_stop();
        digester.join();
        if (fileMd5.empty() && !stop.stop_requested()) {
            SuperLogWrite(2, "获取MD5值失败，文件 " + path);
            return kDigestFailed;
        }
        return result;
    }
    if (FileMd5(path, fileMd5) != 0 || fileMd5.empty()) {
        SuperLogWrite(2, "获取MD5值失败，文件 " + path);
        return kDigestFailed;
    }
    return sendLarge(stop, path, size,
                     fileMd5 == record.fileMd5 ? LargeUploadStep::Resume : LargeUploadStep::Fresh);
}

int BackupEngine::sendLarge(std::stop_token& stop, const std::string& path, long long size,
                            LargeUploadStep step) {
    const BoxPaths paths = BoxPathsOf(app_.machineId, path, false);
    const CommandTarget box{app_.commandUrl, app_.sessionToken};
    const std::string resume = ResumeFolder(paths.hash);
    const std::string hash = std::to_string(paths.hash);
    // Every WebDAV call runs in a session of its own, as the box expects.
    auto dav = [this](auto&& operation) {
        BoxDavSession session(app_.boxHost, app_.boxPort, davCredentials());
        return operation(session);
    };
    if (const int r = dav([&](BoxDavSession& s) { return FolderMake(s, paths.davFolder); }); r != 0)
        return r;

    int first = 1;
    if (step == LargeUploadStep::Resume) {
        LastChild child;
        const int last = GetLastChild(box, hash, paths.storagePath, child);
        if (last < 0) return last;
        if (last == 1) return 0;  // the box has the whole file
        first = std::max(1, TextToInt(child.childFileName));
        if (const int r = CreateSuperFile(box, paths.storagePath, hash, size); r != 0) return r;
        if (const int r = dav([&](BoxDavSession& s) { return FolderMake(s, resume); }); r != 0)
            return r;
        piecesDone_ = first - 1;
        setProgress(100 * (first - 1) / pieceCount_);
    } else {
        if (const int r = CreateSuperFile(box, paths.storagePath, hash, size); r != 0) return r;
        const int emptied = dav([&](BoxDavSession& s) {
            if (const int r = FolderMake(s, resume); r != 0) return r;
            if (const int r = FolderDel(s, resume); r != 0) return r;
            return FolderMake(s, resume);
        });
        if (emptied != 0) return emptied;
    }
    if (const int r = sendPieces(stop, path, size, first); r != 0) return r;
    return UpEnd(box, paths.storagePath);
}

}  // namespace zorvane
