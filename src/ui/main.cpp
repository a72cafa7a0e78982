// zorvane: the desktop program. Its steps, from the command line to the end of the
// session loop, are DesktopProgram's.

#include <malloc.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/interrupts.h"
#include "foundation/settings_file.h"
#include "foundation/super_log.h"
#include "ui/app/desktop_program.h"
#include "ui/app/look.h"

namespace {

constexpr std::chrono::seconds kEndPatience{2};

}  // namespace

int main(int argc, char** argv) {
    using namespace zorvane;
    // The engine's dozen threads share one pool of memory besides the window's: a pool per
    // thread keeps megabytes the program, idle for days, never uses again.
    mallopt(M_ARENA_MAX, 2);
    // Before the first thread: SIGINT and SIGTERM end the session loop like "退出" does.
    HoldInterrupts();
    SuperLogScope log(SuperLogPlaces::FromEnvironment());
    const Settings settings = LoadSettingsFile(SettingsFilePath());
    const CommandLine commandLine =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));

    // The program goes before the application, with its windows.
    std::optional<QApplication> application;
    ui::DesktopProgram program(settings, commandLine);
    // Its workers read the environment and ask for an update while the application is made.
    program.prepare();
    application.emplace(argc, argv);
    application->setApplicationName(QStringLiteral("zorvane"));
    application->setQuitOnLastWindowClosed(false);
    ui::ApplyLook(*application);

    const UniqueFd interrupts = InterruptFd();
    QSocketNotifier interrupted(interrupts.get(), QSocketNotifier::Read);
    QObject::connect(&interrupted, &QSocketNotifier::activated, &program, [&] {
        if (TakeInterrupt(interrupts.get()) != 0) program.quit();
    });
    if (!program.begin()) return program.exitCode();
    // Behind the first window when the update answer is in already; otherwise before it.
    QTimer::singleShot(0, &*application, [&] { ui::ApplyIcon(*application); });
    const int code = application->exec();
    // Everything the program writes is consistent at any moment, so a transfer the box
    // never answers does not hold the end back: the process ends without it.
    if (!program.closeWindows(kEndPatience)) {
        SuperLogWrite(2, "结束时仍有传输等待vu应答，程序直接退出", true);
        log.log().SuperLogStop();
        std::_Exit(code);
    }
    return code;
}
