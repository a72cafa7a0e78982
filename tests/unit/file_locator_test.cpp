// Locating a file: through a file manager on a private session bus, and through xdg-open
// when there is no bus. Both peers are the test's own: a dbus-daemon it starts and a
// stand-in xdg-open that records its arguments.

#include "app/file_locator.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "temp_folder.h"

extern char** environ;

namespace zorvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempFolder;

// A session bus of our own, listening in the test's folder.
class PrivateBus {
public:
    explicit PrivateBus(const std::string& folder) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string listen = "--address=unix:path=" + folder + "/bus";
        std::vector<std::string> args = {"dbus-daemon", "--session", "--nofork", "--print-address",
                                         listen};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // The daemon prints its address once it listens.
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
        close(out[0]);
    }
    ~PrivateBus() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    const std::string& address() const { return address_; }

private:
    pid_t pid_ = 0;
    std::string address_;
};

constexpr char kFileManagerXml[] =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startupId' direction='in'/></method>"
    "</interface></node>";

// Owns org.freedesktop.FileManager1 on the bus and keeps every URI it is asked to show.
class FakeFileManager {
public:
    explicit FakeFileManager(const std::string& address)
        : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
        g_main_context_push_thread_default(context_);
        bus_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (bus_) {
            node_ = g_dbus_node_info_new_for_xml(kFileManagerXml, nullptr);
            static const GDBusInterfaceVTable vtable = {
                &FakeFileManager::call, nullptr, nullptr, {}};
            g_dbus_connection_register_object(bus_, "/org/freedesktop/FileManager1",
                                              node_->interfaces[0], &vtable, this, nullptr,
                                              nullptr);
            GVariant* reply = g_dbus_connection_call_sync(
                bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (reply) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                owned_ = result == 1;
                g_variant_unref(reply);
            }
        }
        g_main_context_pop_thread_default(context_);
        thread_ = std::jthread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
    }
    ~FakeFileManager() {
        // Quit from inside the loop: a quit that comes before the loop runs would be lost.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_, nullptr);
        g_source_attach(quit, context_);
        g_source_unref(quit);
        thread_.join();
        if (bus_) {
            g_dbus_connection_close_sync(bus_, nullptr, nullptr);
            g_object_unref(bus_);
        }
        if (node_) g_dbus_node_info_unref(node_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    bool owned() const { return owned_; }
    std::vector<std::string> uris() {
        std::lock_guard lock(mutex_);
        return uris_;
    }

private:
    static void call(GDBusConnection*, const char*, const char*, const char*, const char*,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* manager = static_cast<FakeFileManager*>(self);
        GVariantIter* uris = nullptr;
        const char* startupId = nullptr;
        g_variant_get(parameters, "(as&s)", &uris, &startupId);
        const char* uri = nullptr;
        {
            std::lock_guard lock(manager->mutex_);
            while (g_variant_iter_next(uris, "&s", &uri)) manager->uris_.emplace_back(uri);
        }
        g_variant_iter_free(uris);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GMainContext* context_;
    GMainLoop* loop_;
    GDBusConnection* bus_ = nullptr;
    GDBusNodeInfo* node_ = nullptr;
    bool owned_ = false;
    std::mutex mutex_;
    std::vector<std::string> uris_;
    std::jthread thread_;
};

// An xdg-open of the test's own, first on PATH: it writes its argument count and each
// argument on a line of `argsFile`, then renames it into place.
std::string FakeXdgOpen(const std::string& binFolder, const std::string& argsFile) {
    fs::create_directories(binFolder);
    const std::string script = binFolder + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s\\n' \"$#\" \"$@\" > '" << argsFile << ".part'\n"
                          << "exec /bin/mv '" << argsFile << ".part' '" << argsFile << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    return binFolder;
}

std::string WaitForFile(const std::string& path) {
    for (int i = 0; i < 1000 && !fs::exists(path); ++i) std::this_thread::sleep_for(10ms);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FileLocator, FileManagerOnTheSessionBusGetsTheFileUri) {
    TempFolder folder;
    PrivateBus bus(folder.path());
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    FakeFileManager manager(bus.address());
    ASSERT_TRUE(manager.owned());
    const std::string argsFile = folder / "xdg-open.args";
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address());
    ScopedEnv path("PATH", FakeXdgOpen(folder / "bin", argsFile));

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Docs/a.txt", "Docs/a.txt"},
        {"my docs/a b#1%.txt", "my%20docs/a%20b%231%25.txt"},
        {"中文/宝.txt", "%E4%B8%AD%E6%96%87/%E5%AE%9D.txt"},
    };
    std::vector<std::string> expected;
    for (const auto& [file, uri] : cases) {
        fs::create_directories(fs::path(folder / file).parent_path());
        std::ofstream(folder / file) << "x";
        EXPECT_EQ(LocateFile(folder / file), 0) << file;
        expected.push_back("file://" + folder.path() + "/" + uri);
    }
    EXPECT_EQ(manager.uris(), expected);
    EXPECT_FALSE(fs::exists(argsFile));  // no folder was opened besides
}

TEST(FileLocator, WithoutABusTheFolderGoesToXdgOpenAsOneArgument) {
    TempFolder folder;
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder / "no-bus");
    const std::string argsFile = folder / "xdg-open.args";
    ScopedEnv path("PATH", FakeXdgOpen(folder / "bin", argsFile));
    const std::string witness = folder / "ran";
    for (const std::string& dir :
         {folder / "plain", folder / "a b  'single' \"double\" $(touch " + witness + ") `id`;|&"}) {
        SCOPED_TRACE(dir);
        fs::remove(argsFile);
        fs::create_directories(dir);
        std::ofstream(dir + "/f.txt") << "x";
        EXPECT_EQ(LocateFile(dir + "/f.txt"), 0);
        EXPECT_EQ(WaitForFile(argsFile), "1\n" + dir + "\n");
    }
    EXPECT_FALSE(fs::exists(witness));
}

TEST(FileLocator, NothingToAskIsAFailure) {
    TempFolder folder;
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder / "no-bus");
    ScopedEnv path("PATH", folder / "empty");
    std::ofstream(folder / "a.txt") << "x";
    EXPECT_EQ(LocateFile(folder / "a.txt"), -1);
}

// A path with nothing behind it is not found, and neither the file manager nor xdg-open
// is asked to show a stand-in (such as the folder above it, "/" for "/nonexistent").
TEST(FileLocator, NothingAtThePathIsNotFoundAndNothingIsOpened) {
    TempFolder folder;
    PrivateBus bus(folder.path());
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    FakeFileManager manager(bus.address());
    ASSERT_TRUE(manager.owned());
    const std::string argsFile = folder / "xdg-open.args";
    ScopedEnv path("PATH", FakeXdgOpen(folder / "bin", argsFile));
    fs::create_directories(folder / "gone");
    for (const bool withBus : {true, false}) {
        ScopedEnv address("DBUS_SESSION_BUS_ADDRESS",
                          withBus ? bus.address() : "unix:path=" + folder / "no-bus");
        for (const std::string& missing : {std::string("/nonexistent"), folder / "gone/a.txt",
                                           folder / "no/such/folder/a.txt"}) {
            SCOPED_TRACE(missing + (withBus ? " with a bus" : " without a bus"));
            EXPECT_EQ(LocateFile(missing), kLocateNotFound);
        }
    }
    EXPECT_TRUE(manager.uris().empty());
    EXPECT_FALSE(fs::exists(argsFile));
}

}  // namespace
}  // namespace zorvane
