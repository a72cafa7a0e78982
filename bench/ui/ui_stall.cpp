// The UI thread's longest stall while the backup engine scans and uploads:
//   ui_stall DATA_FOLDER TREE HOST PORT MACHINE_ID FILES
// with the box account in $ZV_USER and $ZV_PASSWORD_CIPHER and the pauses from the
// settings file. The program's window is shown; every engine event reaches it through
// OnUiThread as the tray tip; a heartbeat timer beats every 5 ms on the UI thread. From
// the engine's start until every one of the FILES files of TREE is uploaded, the largest
// gap between two beats is the stall. Prints the stall and the median gap in ms, the
// beats, the gaps over 50 ms, the seconds the backup took, then the rows uploaded and
// failed.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "foundation/backup_store.h"
#include "ui/app/look.h"
#include "ui/skin/colors.h"
#include "ui/skin/skinned_window.h"
#include "ui/text.h"
#include "ui/ui_thread.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBeatMs = 5;
constexpr double kStallMs = 50;  // a gap a user notices as a stuck window
constexpr auto kBackupLimit = std::chrono::minutes(15);

// The window the program shows while it backs up, and its tray tip. Stands in for the
// main window (AppState&, const Settings&, parent; start(); showBackupTip(title, text);
// setBackupRunning(bool)) with a window of its size until that lands.
class ShownWindow {
public:
    ShownWindow(zorvane::AppState&, const zorvane::Settings&)
        : window_(QSize(960, 640), zorvane::ui::kMainBackground), tip_(window_.body()) {
        tip_.setGeometry(20, 20, 900, 30);
        tip_.setText(zorvane::ui::Q(zorvane::kNoBackupTask));
        window_.setWindowTitle(QStringLiteral("泽瓦管家"));
        window_.show();
    }
    QObject* target() { return &window_; }
    bool exposed() const { return window_.windowHandle() && window_.windowHandle()->isExposed(); }
    void showBackupTip(const QString& title, const QString& text) {
        tip_.setText(title + QStringLiteral(": ") + text);
    }
    void setBackupRunning(bool) {}

private:
    zorvane::ui::SkinnedWindow window_;
    QLabel tip_;
};

// Every event of the engine goes to the window on its thread, as the main window's
// observer does.
class WindowObserver : public zorvane::BackupObserver {
public:
    explicit WindowObserver(ShownWindow& window) : window_(window) {}

    void post(zorvane::BackupCommand command) override {
        const bool running = command != zorvane::BackupCommand::BackupIdle;
        zorvane::ui::OnUiThread(window_.target(),
                                [this, running] { window_.setBackupRunning(running); });
    }
    void taskLine(std::string_view text) override {
        zorvane::ui::OnUiThread(window_.target(), [this, line = zorvane::ui::Q(text)] {
            window_.showBackupTip(QStringLiteral("泽瓦管家"), QStringLiteral("正在备份:") + line);
        });
    }
    void errorReportAvailable(bool) override {}

private:
    ShownWindow& window_;
};

// Until every file is uploaded or failed and the engine rests; false past the limit.
bool WaitForBackup(zorvane::BackupEngine& engine, const std::string& db, const std::string& user,
                   long long files) {
    const auto deadline = Clock::now() + kBackupLimit;
    while (Clock::now() < deadline) {
        if (!engine.waitUntilIdle(std::chrono::milliseconds(200))) continue;
        zorvane::BackupCounts counts;
        if (zorvane::BackupCountStates(db, user, counts) && counts.pending == 0 &&
            counts.uploaded + counts.failed >= files)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    zorvane::AppState app;
    if (argc != 7 || !zorvane::bench::SignedInApp(argv, app)) {
        std::fprintf(stderr,
                     "usage: ZV_USER=.. ZV_PASSWORD_CIPHER=.. ui_stall DATA_FOLDER TREE HOST PORT "
                     "MACHINE_ID FILES\n");
        return 2;
    }
    const long long files = std::atoll(argv[6]);
    QApplication qt(argc, argv);
    zorvane::ui::ApplyLook(qt);
    const zorvane::Settings settings = zorvane::LoadSettingsFile(zorvane::SettingsFilePath());

    ShownWindow window(app, settings);
    // In the program the window is up and painted, its fonts loaded, before a backup starts.
    while (!window.exposed()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    WindowObserver observer(window);
    zorvane::bench::EngineParts parts(app, settings);
    zorvane::BackupEngine engine(zorvane::BackupAccountOf(app), parts.session, parts.folders,
                                 settings, observer, zorvane::bench::BenchTiming(settings));

    std::vector<double> gaps;  // ms
    gaps.reserve(1 << 16);
    Clock::time_point lastBeat;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(kBeatMs);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        gaps.push_back(std::chrono::duration<double, std::milli>(now - lastBeat).count());
        lastBeat = now;
    });

    std::atomic<bool> done{false};
    const auto start = Clock::now();
    engine.start();
    lastBeat = Clock::now();
    heartbeat.start();
    std::jthread waiter([&] {
        done = WaitForBackup(engine, app.backupDb(), app.userName, files);
        zorvane::ui::OnUiThread(&qt, [] { QApplication::quit(); });
    });
    qt.exec();
    heartbeat.stop();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!done || gaps.empty()) {
        std::fprintf(stderr, "ui_stall: the backup did not end within the limit\n");
        return 1;
    }

    zorvane::BackupCounts counts;
    zorvane::BackupCountStates(app.backupDb(), app.userName, counts);
    std::sort(gaps.begin(), gaps.end());
    const auto over = gaps.end() - std::upper_bound(gaps.begin(), gaps.end(), kStallMs);
    std::printf("%.1f %.1f %zu %td %.1f %lld %lld\n", gaps.back(), gaps[gaps.size() / 2],
                gaps.size(), over, seconds, static_cast<long long>(counts.uploaded),
                static_cast<long long>(counts.failed));
    return 0;
}
