// The cloud half of the backup page, the box's capacity, restore, the download queue and
// the permanent folders from the command line: each verb prints what the page or its
// dialog would show.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backup/box_capacity.h"
#include "backup/cloud_progress.h"
#include "backup/cloud_status.h"
#include "backup/download_queue.h"
#include "backup/folder_list_fetch.h"
#include "backup/permanent_choice.h"
#include "backup/permanent_folders.h"
#include "backup/restore_order.h"
#include "backup/restore_status.h"
#include "cli/cli_context.h"
#include "cli/cli_session.h"
#include "foundation/terminal_text.h"

namespace zorvane::cli {
namespace {

constexpr char kCloudUsage[] = "usage: zorvane-cli cloud status | progress | ls [FOLDER]\n";
constexpr char kRestoreUsage[] = "usage: zorvane-cli restore status | order [--password-stdin]\n";
constexpr char kDownloadsUsage[] = "usage: zorvane-cli downloads run\n";
constexpr char kPermanentUsage[] = "usage: zorvane-cli permanent list | set [FOLDER ...]\n";

void PrintLine(std::string_view caption, std::string_view text) {
    std::printf("%.*s%s\n", static_cast<int>(caption.size()), caption.data(),
                TerminalText(text).c_str());
}

void PrintCapacity(const CapacityDisplay& display) {
    PrintLine("已用容量：", display.used);
    PrintLine("总容量：", display.total);
}

class CapacityPrinter : public BoxCapacityObserver, public CloudStatusObserver {
public:
    void boxName(std::string_view text) override { PrintLine("vu名称：", text); }
    void account(std::string_view userName) override { PrintLine("泽瓦账号：", userName); }
    void lastBackupTime(std::string_view text) override { PrintLine("上次备份时间：", text); }
    void capacity(const CapacityDisplay& display) override { PrintCapacity(display); }
};

// A task panel as lines: the caption and task line, then "percent% line" while the bar shows.
class PanelPrinter : public RestoreStatusObserver {
public:
    explicit PanelPrinter(const char* caption) : caption_(caption) {}

    void taskLine(std::string_view text) override {
        std::lock_guard lock(mutex_);
        PrintLine(caption_, text);
    }
    void progress(int percent, std::string_view line) override {
        std::lock_guard lock(mutex_);
        std::printf("%d%% %s\n", percent, TerminalText(line).c_str());
        std::fflush(stdout);
    }
    void progressHidden() override {}
    void restoreEnabled(bool) override {}

private:
    const char* caption_;
    std::mutex mutex_;
};

class FailurePrinter : public PermanentFoldersObserver {
public:
    void failed(std::string_view message) override { PrintLine("", message); }
};

class RestoreOrderWaiter : public RestoreOrderObserver {
public:
    void confirmEnabled(bool) override {}
    void finished(const RestoreOrderResult& outcome) override { result = outcome; }
    RestoreOrderResult result;
};

// "photos/2013/" from "photos/2013", "/photos/2013/" ...; "" for the share root.
std::string BoxFolderArgument(std::string folder) {
    folder.erase(0, folder.find_first_not_of('/'));
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// Logs in with the stored account once the verb's own arguments are taken.
bool Session(Context& context) {
    context.args.clear();
    return EnsureSession(context);
}

CommandTarget BoxOf(const AppState& app) {
    return {app.commandUrl, app.sessionToken};
}

int CloudList(Context& context, const std::string& folder) {
    if (!Session(context)) return kExitFailed;
    CloudEntries entries;
    switch (FetchCloudEntries(FolderAccessOf(context.app), StoragePath(folder), entries)) {
        case CloudListing::Failed:
            PrintLine("", kFetchFailedText);
            return kExitFailed;
        case CloudListing::Empty:
            PrintLine("", kCloudEmptyText);
            return kExitOk;
        case CloudListing::Loaded:
            break;
    }
    for (const auto& [name, entry] : entries)
        std::printf("%s%s\t%d\n", TerminalText(name).c_str(), entry.folder ? "/" : "",
                    entry.status);
    return kExitOk;
}

int RestoreOrder(Context& context) {
    const bool fromStdin = TakeFlag(context.args, "--password-stdin");
    if (!context.args.empty()) {
        std::fputs(kRestoreUsage, stderr);
        return kExitUsage;
    }
    if (context.app.userName.empty()) {
        std::fputs("No stored account: log in first.\n", stderr);
        return kExitFailed;
    }
    std::string password;
    if (fromStdin) {
        std::getline(std::cin, password);
    } else if (std::optional<std::string> asked = AskPassword()) {
        password = *asked;
    } else {
        std::fputs("No password: give --password-stdin or run on a terminal.\n", stderr);
        return kExitUsage;
    }
    RestoreOrderWaiter waiter;
    RestoreOrderController order(context.app, context.settings, waiter);
    if (!order.confirm(password)) {
        std::fputs("The password is empty: nothing was sent.\n", stderr);
        return kExitUsage;
    }
    order.wait();
    if (std::optional<std::string> text = RestoreOrderText(waiter.result)) PrintLine("", *text);
    return waiter.result.outcome() == RestoreOrderOutcome::Accepted ? kExitOk : kExitFailed;
}

int PermanentList(Context& context) {
    if (!Session(context)) return kExitFailed;
    PermanentFolderChoice choice;
    if (LoadPermanentFolderChoice(FolderAccessOf(context.app), choice) != 0) {
        PrintLine("", kFetchFailedText);
        return kExitFailed;
    }
    if (!choice.permanentRead)
        std::fputs("folderlist.dat could not be read: no folder is shown as permanent.\n", stderr);
    for (const PermanentFolderRow& row : choice.rows)
        std::printf("[%s] %s\n", row.permanent ? "x" : " ", TerminalText(row.folder).c_str());
    return kExitOk;
}

int PermanentSet(Context& context, const std::vector<std::string>& folders) {
    PermanentFolderSet after;
    for (const std::string& folder : folders) {
        const std::string boxFolder = BoxFolderArgument(folder);
        if (boxFolder.empty()) {
            std::fputs(kPermanentUsage, stderr);
            return kExitUsage;
        }
        after.insert(boxFolder);
    }
    if (!Session(context)) return kExitFailed;
    PermanentFolderSet before;
    FetchPermanentFolders(FolderAccessOf(context.app), before);
    FailurePrinter printer;
    return UpdatePermanentFolders(BoxOf(context.app), before, after, printer) == 0 ? kExitOk
                                                                                   : kExitFailed;
}

}  // namespace

int RunCloud(Context& context) {
    const auto& args = context.args;
    const std::string verb = args.empty() ? std::string() : args[0];
    const bool known = verb == "status" || verb == "progress" ? args.size() == 1
                                                              : verb == "ls" && args.size() <= 2;
    if (!known) {
        std::fputs(kCloudUsage, stderr);
        return kExitUsage;
    }
    if (verb == "ls") return CloudList(context, BoxFolderArgument(args.size() == 2 ? args[1] : ""));
    if (!Session(context)) return kExitFailed;
    if (verb == "status") {
        CapacityPrinter printer;
        return ReadCloudStatus(BoxOf(context.app), context.app.userName, true, printer) == 0
                   ? kExitOk
                   : kExitFailed;
    }
    PanelPrinter printer("正在备份:");
    return ReadCloudProgress(BoxOf(context.app), printer) == 0 ? kExitOk : kExitFailed;
}

int RunRestore(Context& context) {
    auto& args = context.args;
    if (args.empty() || (args[0] != "status" && args[0] != "order") ||
        (args[0] == "status" && args.size() != 1)) {
        std::fputs(kRestoreUsage, stderr);
        return kExitUsage;
    }
    if (args[0] == "order") {
        args.erase(args.begin());
        return RestoreOrder(context);
    }
    if (!Session(context)) return kExitFailed;
    PanelPrinter printer("正在恢复:");
    return ReadRestoreStatus(BoxOf(context.app), printer) == 0 ? kExitOk : kExitFailed;
}

int RunDownloadQueue(Context& context) {
    if (context.args.size() != 1 || context.args[0] != "run") {
        std::fputs(kDownloadsUsage, stderr);
        return kExitUsage;
    }
    if (!Session(context)) return kExitFailed;
    PanelPrinter printer("正在下载:");
    // Nothing to wait for when the queue is empty; the pause between items spares the box.
    const DownloadTally tally = RunDownloads(DownloadSourceOf(context.app), printer, {},
                                             {std::chrono::milliseconds(0), kDownloadRowPause});
    return tally.failures == 0 ? kExitOk : kExitFailed;
}

int RunPermanent(Context& context) {
    const auto& args = context.args;
    if (!args.empty() && args[0] == "list" && args.size() == 1) return PermanentList(context);
    if (!args.empty() && args[0] == "set")
        return PermanentSet(context, std::vector<std::string>(args.begin() + 1, args.end()));
    std::fputs(kPermanentUsage, stderr);
    return kExitUsage;
}

int RunBoxCapacity(Context& context) {
    if (!Session(context)) return kExitFailed;
    CapacityPrinter printer;
    return ReadBoxCapacity(BoxOf(context.app), context.app.boxHostName, true, printer) == 0
               ? kExitOk
               : kExitFailed;
}

}  // namespace zorvane::cli
