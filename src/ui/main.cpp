// zorvane: the desktop program. Its steps, from the command line to the end of the
// session loop, are DesktopProgram's.

#include <QApplication>
#include <QSocketNotifier>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/interrupts.h"
#include "foundation/settings_file.h"
#include "foundation/super_log.h"
#include "ui/app/desktop_program.h"
#include "ui/app/look.h"

int main(int argc, char** argv) {
    using namespace zorvane;
    // Before the first thread: SIGINT and SIGTERM end the session loop like "退出" does.
    HoldInterrupts();
    SuperLogScope log(SuperLogPlaces::FromEnvironment());
    const Settings settings = LoadSettingsFile(SettingsFilePath());
    const CommandLine commandLine =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));

    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("zorvane"));
    application.setQuitOnLastWindowClosed(false);
    ui::ApplyLook(application);

    ui::DesktopProgram program(settings, commandLine);
    const UniqueFd interrupts = InterruptFd();
    QSocketNotifier interrupted(interrupts.get(), QSocketNotifier::Read);
    QObject::connect(&interrupted, &QSocketNotifier::activated, &program, [&] {
        if (TakeInterrupt(interrupts.get()) != 0) program.quit();
    });
    if (!program.begin()) return program.exitCode();
    return application.exec();
}
