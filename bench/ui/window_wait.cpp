// Starts a program and times it to its first window on the X display:
//   window_wait TITLE TIMEOUT_S PROGRAM [ARGS...]
// Prints the milliseconds from the fork to the map of a top-level window titled TITLE
// (_NET_WM_NAME, else WM_NAME) and the program's process id, and leaves the program
// running, its standard output sent to /dev/null. Exits 1 when the program ended or TIMEOUT_S
// passed first.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t Atom(xcb_connection_t* x, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(x, 0, std::strlen(name), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string Property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    const xcb_get_property_cookie_t cookie = xcb_get_property(x, 0, window, name, type, 0, 1024);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(x, cookie, nullptr), &std::free);
    if (!reply || reply->format != 8) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: window_wait TITLE TIMEOUT_S PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string title = argv[1];
    const auto deadline = Clock::now() + std::chrono::seconds(std::atoi(argv[2]));

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "window_wait: no X display\n");
        return 2;
    }
    const int fd = xcb_get_file_descriptor(x);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t netName = Atom(x, "_NET_WM_NAME"), utf8 = Atom(x, "UTF8_STRING");
    xcb_flush(x);

    const auto start = Clock::now();
    const pid_t program = fork();
    if (program < 0) return 2;
    if (program == 0) {
        // Our standard output is the caller's answer, not the program's.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
        execvp(argv[3], argv + 3);
        _exit(127);
    }

    while (Clock::now() < deadline) {
        pollfd wake{fd, POLLIN, 0};
        poll(&wake, 1, 20);
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event,
                                                                                   &std::free);
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) continue;
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            std::string name = Property(x, map->window, netName, utf8);
            if (name.empty()) name = Property(x, map->window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
            if (name != title) continue;
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::printf("%.1f %d\n", ms, static_cast<int>(program));
            return 0;
        }
        if (xcb_connection_has_error(x)) break;
        int status = 0;
        if (waitpid(program, &status, WNOHANG) == program) {
            std::fprintf(stderr, "window_wait: %s ended before showing \"%s\"\n", argv[3],
                         title.c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "window_wait: no window \"%s\" in time\n", title.c_str());
    kill(program, SIGTERM);
    return 1;
}
