// What the upload worker does when the box or the local database fails it.
//
// A box that stopped answering is looked at again after ever longer waits, and the
// record that met the silence goes again once it answers: going on with the next
// records would only meet the same silence, as fast as the loop can turn.
//
// An outcome that backuplist.db refused would leave its row pending, and every pass
// would send the file again: the pass ends instead, and the outcome is kept here to be
// written before the next pass sends anything.

#include <algorithm>

#include "backup/backup_engine.h"
#include "foundation/backup_store.h"
#include "foundation/super_log.h"
#include "session/cloud_authenticate.h"

namespace zorvane {

void BackupEngine::keepUnwritten(const BackupRecord& record, int value, const std::string& fileMd5,
                                 bool deleting) {
    std::erase_if(unwritten_,
                  [&](const Unwritten& kept) { return kept.record.pathMd5 == record.pathMd5; });
    unwritten_.push_back({record, value, fileMd5, deleting});
    recordsUnwritable_ = true;
}

// A row changed since its outcome was kept keeps its new state.
bool BackupEngine::writeUnwritten() {
    while (!unwritten_.empty()) {
        const Unwritten& kept = unwritten_.back();
        bool written = false;
        {
            std::lock_guard lock(writeMutex_);
            uploaderWriting_ = true;
            written =
                kept.deleting
                    ? BackupDeleteByPath(backupDb(), kept.record.account, kept.record.pathMd5)
                    : BackupSetResultIfUnchanged(backupDb(), kept.record, kept.value, kept.fileMd5);
            uploaderWriting_ = false;
        }
        if (!written) return false;
        unwritten_.pop_back();
    }
    recordsUnwritable_ = false;
    return true;
}

void BackupEngine::reportUnwritable() {
    SuperLogWrite(2, kRecordsUnwritable);
    backupRunning_ = false;
    uploadActive_ = false;
    observer_.post(BackupCommand::BackupIdle);
    observer_.taskLine(kRecordsUnwritable);
}

bool BackupEngine::boxAnswers(std::stop_token& stop) {
    const std::shared_ptr<const Session> signedIn = session_.current();
    const std::string url =
        "http://" + signedIn->boxHost + ":" + std::to_string(signedIn->boxPort) + "/";
    return HttpAnswers(url, stop) == 0;
}

// A refused session is renewed once for all its users: one new cloud login.
void BackupEngine::renewSession(std::stop_token& stop,
                                const std::shared_ptr<const Session>& refused) {
    session_.renew(refused, [&](Session& next) {
        CloudSession relay;
        const int code = CloudAuthenticate(next, settings_, account_.localAddress, relay, stop);
        return code == kCloudAlreadyBound ? 0 : code;
    });
}

bool BackupEngine::waitForBox(std::stop_token& stop) {
    SuperLogWrite(2, kBoxUnreachable);
    observer_.taskLine(kBoxUnreachable);
    boxUnreachable_ = true;
    bool answered = false;
    for (int look = 0; !answered; ++look) {
        if (!sleepFor(stop, BoxRetryWait(look, timing_.boxRetryFirst, timing_.boxRetryLongest)))
            break;
        answered = boxAnswers(stop);
    }
    boxUnreachable_ = false;
    if (answered) observer_.taskLine(currentFile());
    return answered;
}

}  // namespace zorvane
