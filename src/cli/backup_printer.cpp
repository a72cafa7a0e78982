#include "cli/backup_printer.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "foundation/terminal_text.h"

namespace zorvane::cli {

BackupPrinter::BackupPrinter(bool waitsForTheBox, PreferencesStore& prefs)
    : terminal_(isatty(STDOUT_FILENO) != 0),
      waitsForTheBox_(waitsForTheBox),
      prefs_(prefs),
      unreachableSeen_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void BackupPrinter::post(BackupCommand command) {
    if (command != BackupCommand::PauseTask) return print();
    std::lock_guard lock(mutex_);
    tell(kBoxFull);
}

// The setbacks show in the task line: it holds their text while they last.
void BackupPrinter::taskLine(std::string_view text) {
    std::lock_guard lock(mutex_);
    task_ = text;
    const bool unreachable = text == kBoxUnreachable;
    if (unreachable && !unreachable_) {
        if (waitsForTheBox_) tell(kBoxUnreachable);
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t signalled = write(unreachableSeen_.get(), &one, sizeof one);
    }
    unreachable_ = unreachable;
    // Each pass begins by writing the outcomes the database refused: told again only
    // after they were written.
    if (text == kRecordsUnwritable && !unwritableTold_) {
        tell(kRecordsUnwritable);
        unwritableTold_ = true;
    } else if (unwritableTold_ && engine_ && !engine_->recordsUnwritable()) {
        unwritableTold_ = false;
    }
}

void BackupPrinter::watchingIncomplete() {
    std::lock_guard lock(mutex_);
    if (warnedIncomplete_) return;
    warnedIncomplete_ = true;
    tell(
        "Watching incomplete: the system's inotify watch limit is reached; changes in the "
        "unwatched folders are found by the next full scan.");
}

std::string BackupPrinter::task() const {
    std::lock_guard lock(mutex_);
    return task_;
}

void BackupPrinter::lastBackupTime(std::string_view time) {
    prefs_.setLastBackupTime(time);
    std::lock_guard lock(mutex_);
    lastTime_ = time;
}

std::string BackupPrinter::lastTime() const {
    std::lock_guard lock(mutex_);
    return lastTime_;
}

void BackupPrinter::finish() {
    std::lock_guard lock(mutex_);
    if (inPlace_) std::printf("\n");
    inPlace_ = false;
    std::fflush(stdout);
}

void BackupPrinter::print() {
    if (!engine_) return;
    std::lock_guard lock(mutex_);
    char line[1024];
    std::snprintf(line, sizeof line, "正在备份: %s  剩余 %lld  %d%%", TerminalText(task_).c_str(),
                  engine_->remainingCount(), engine_->progressPercent());
    if (line == last_) return;
    last_ = line;
    if (terminal_)
        std::printf("\r\033[K%s", line);
    else
        std::printf("%s\n", line);
    std::fflush(stdout);
    inPlace_ = terminal_;
}

void BackupPrinter::tell(const char* text) {
    if (inPlace_) std::printf("\n");
    inPlace_ = false;
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", text);
}

}  // namespace zorvane::cli
