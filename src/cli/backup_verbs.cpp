#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "app/environment.h"
#include "app/preferences_store.h"
#include "app/session.h"
#include "backup/backup_engine.h"
#include "cli/cli_context.h"
#include "cli/cli_session.h"
#include "foundation/backup_store.h"
#include "foundation/terminal_text.h"

namespace zorvane::cli {
namespace {

// The page's task line, remaining count and progress: one line updated in place on a
// terminal, a line per change otherwise.
class PrintingBackup : public BackupObserver {
public:
    PrintingBackup(PreferencesStore& prefs, std::string& lastTime)
        : terminal_(isatty(STDOUT_FILENO) != 0), prefs_(prefs), lastTime_(lastTime) {}

    void watch(const BackupEngine& engine) { engine_ = &engine; }

    void post(BackupCommand command) override {
        if (command == BackupCommand::PauseTask) return;
        print();
    }
    void taskLine(std::string_view text) override {
        std::lock_guard lock(mutex_);
        task_ = text;
    }
    void errorReportAvailable(bool) override {}
    void lastBackupTime(std::string_view time) override {
        prefs_.setLastBackupTime(time);
        std::lock_guard lock(mutex_);
        lastTime_ = time;
    }
    void watchingIncomplete() override {
        std::lock_guard lock(mutex_);
        if (warnedIncomplete_) return;
        warnedIncomplete_ = true;
        std::fputs(
            "Watching incomplete: the system's inotify watch limit is reached; changes in "
            "the unwatched folders are found by the next full scan.\n",
            stderr);
    }

    void finish() {
        std::lock_guard lock(mutex_);
        if (terminal_ && printed_) std::printf("\n");
        std::fflush(stdout);
    }

private:
    void print() {
        if (!engine_) return;
        std::lock_guard lock(mutex_);
        char line[1024];
        std::snprintf(line, sizeof line, "正在备份: %s  剩余 %lld  %d%%",
                      TerminalText(task_).c_str(), engine_->remainingCount(),
                      engine_->progressPercent());
        if (line == last_) return;
        last_ = line;
        if (terminal_)
            std::printf("\r\033[K%s", line);
        else
            std::printf("%s\n", line);
        std::fflush(stdout);
        printed_ = true;
    }

    const bool terminal_;
    PreferencesStore& prefs_;
    std::string& lastTime_;  // read once the engine has ended
    const BackupEngine* engine_ = nullptr;
    std::mutex mutex_;
    std::string task_;
    std::string last_;
    bool printed_ = false;
    bool warnedIncomplete_ = false;
};

void PrintCounts(const AppState& app) {
    BackupCounts counts;
    BackupCountStates(app.backupDb(), app.userName, counts);
    std::printf("等待备份 %lld  已备份 %lld  失败 %lld  已忽略 %lld\n上次备份时间: %s\n",
                static_cast<long long>(counts.pending), static_cast<long long>(counts.uploaded),
                static_cast<long long>(counts.failed), static_cast<long long>(counts.ignored),
                TerminalText(app.lastBackupTime).c_str());
}

}  // namespace

// Without --watch the run ends once no row is pending: exit 0 when none failed. It also
// ends, with exit 1, when the box can't be reached or an outcome can't be written into
// the local database. With --watch the folders are watched and changes sent until SIGINT
// or SIGTERM.
int RunBackup(Context& context) {
    const bool once = TakeFlag(context.args, "--once");
    const bool watch = TakeFlag(context.args, "--watch");
    if (!context.args.empty() || (once && watch)) {
        std::fputs("usage: zorvane-cli backup [--once|--watch]\n", stderr);
        return kExitUsage;
    }
    // Interrupts end the workers at a safe point instead of killing the process.
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);

    if (!EnsureSession(context)) return kExitFailed;
    AppState& app = context.app;

    PreferencesStore prefs(app.configDb(), context.settings);
    const BackupFolders folders(prefs);
    SessionHolder session;
    session.publish(SessionOf(app));
    PrintingBackup printer(prefs, app.lastBackupTime);
    BackupTiming timing = BackupTiming::FromSettings(context.settings);
    timing.firstScanDelay = std::chrono::milliseconds(0);
    BackupEngine engine(BackupAccountOf(app), session, folders, context.settings, printer, timing);
    printer.watch(engine);
    if (watch) {
        engine.start();
    } else {
        engine.startScan();
        engine.startUpload();
    }

    bool interrupted = false;
    bool unreachable = false;
    bool unwritable = false;
    for (;;) {
        const bool idle = !watch && engine.waitUntilIdle(std::chrono::milliseconds(200));
        // Each setback is told once, as it begins.
        if (engine.recordsUnwritable() != unwritable) {
            unwritable = !unwritable;
            if (unwritable) std::fprintf(stderr, "%s\n", kRecordsUnwritable);
        }
        if (engine.boxUnreachable() != unreachable) {
            unreachable = !unreachable;
            if (unreachable && !watch) break;
            if (unreachable) std::fprintf(stderr, "%s\n", kBoxUnreachable);
        }
        if (idle) break;
        const timespec poll{0, watch ? 500000000 : 0};
        if (sigtimedwait(&interrupts, nullptr, &poll) > 0) {
            interrupted = true;
            break;
        }
    }
    engine.stopScan();
    printer.finish();
    if (interrupted) return kExitOk;
    if (unreachable)
        std::fputs("无法连接vu，备份已停止，未备份的文件将在下次备份时继续。\n", stderr);
    PrintCounts(app);
    if (unreachable || engine.recordsUnwritable()) return kExitFailed;
    BackupCounts counts;
    BackupCountStates(app.backupDb(), app.userName, counts);
    return counts.failed == 0 ? kExitOk : kExitFailed;
}

int RunStatus(Context& context) {
    if (!context.args.empty()) {
        std::fputs("usage: zorvane-cli status\n", stderr);
        return kExitUsage;
    }
    if (context.app.userName.empty()) {
        std::fputs("No stored account: log in first.\n", stderr);
        return kExitFailed;
    }
    PrintCounts(context.app);
    return kExitOk;
}

}  // namespace zorvane::cli
