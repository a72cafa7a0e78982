#include "app/file_locator.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <memory>
#include <thread>

#include "foundation/glib_handles.h"

extern char** environ;

namespace zorvane {
namespace {

constexpr char kFileManagerName[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";
constexpr int kCallTimeoutMs = 10000;

struct ConnectionClose {
    void operator()(GDBusConnection* connection) const {
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
};
using Connection = std::unique_ptr<GDBusConnection, ConnectionClose>;

struct SpawnActions {
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t actions;
};

// A private connection rather than GIO's shared one: the bus address is read each time
// and nothing of this call outlives it.
Connection SessionBus() {
    GText address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!address) return Connection(nullptr);
    return Connection(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
}

bool ShowItem(const std::string& path) {
    GText uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (!uri) return false;
    Connection bus = SessionBus();
    if (!bus) return false;
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", uri.get());
    GVariantHandle reply(
        g_dbus_connection_call_sync(bus.get(), kFileManagerName, kFileManagerPath, kFileManagerName,
                                    "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr));
    return reply != nullptr;
}

// The folder is one argument of its own: no shell ever reads it.
int OpenFolder(const std::string& folder) {
    SpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&spawn.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    std::string argument = folder;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), &spawn.actions, nullptr, argv, environ) != 0) return -1;
    // xdg-open may stay as long as the file manager it started: the caller must not wait
    // for it, yet the child is reaped when it ends.
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

}  // namespace

int LocateFile(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return kLocateNotFound;
    if (ShowItem(path)) return 0;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    return OpenFolder(folder);
}

}  // namespace zorvane
