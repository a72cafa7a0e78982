// box-announcer: announces the emulator's boxes as UPnP media servers, searches for
// media servers the way the client does, or lists the boxes of a state file.
//   box-announcer --state FILE --folder DIR
//   box-announcer --search SECONDS --address ADDRESS
//   box-announcer --boxes FILE       one line per box: serial, address, UUID

#include <glib-unix.h>
#include <sys/stat.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>

#include "box_announcer.h"
#include "media_server_search.h"

namespace zorvane {
namespace {

using FileStamp = std::tuple<long long, long long, long long, long long>;

// Inode and size too: the emulator replaces the file by a rename, maybe within one tick.
FileStamp StampOf(const std::string& path) {
    struct stat st {};
    // A file that can't be examined gives the all-zero stamp, which still differs from the -1
    // stamp a watch starts with.
    if (stat(path.c_str(), &st) != 0) return {};
    return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec, static_cast<long long>(st.st_ino), st.st_size};
}

// Hands the state file's boxes to the announcer when the file's stamp changes. It keeps a
// reference to the announcer, which must outlive it.
class StateWatch {
public:
    StateWatch(std::string statePath, BoxAnnouncer& announcer)
        : statePath_(std::move(statePath)), announcer_(announcer) {}

    void poll() {
        // The stamp is taken before the read, so a file replaced between the two shows a new stamp
        // on the next poll and is read again.
        const FileStamp stamp = StampOf(statePath_);
        if (stamp == seen_) return;
        std::vector<AnnouncedBox> boxes;
        // seen_ stays as it was after a failed read, so the next poll tries again, and the boxes
        // applied last remain in force.
        if (ReadAnnouncedBoxes(statePath_, boxes) != 0) return;
        seen_ = stamp;
        announcer_.apply(boxes);
    }

private:
    std::string statePath_;
    BoxAnnouncer& announcer_;
    // StampOf doesn't return this for a missing file (it gives zeros), so the first poll goes on
    // to read.
    FileStamp seen_{-1, -1, -1, -1};
};

gboolean PollState(gpointer watch) {
    static_cast<StateWatch*>(watch)->poll();
    return G_SOURCE_CONTINUE;
}

gboolean QuitOnSignal(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    // Keeping the source alive leaves its id valid for the g_source_remove in Announce.
    return G_SOURCE_CONTINUE;
}

int Announce(const std::string& statePath, const std::string& folder) {
    BoxAnnouncer announcer(folder);
    StateWatch watch(statePath, announcer);
    std::unique_ptr<GMainLoop, decltype(&g_main_loop_unref)> loop(g_main_loop_new(nullptr, FALSE),
                                                                  &g_main_loop_unref);
    // Polled once before the loop starts, so the boxes don't wait for the timer's first second.
    watch.poll();
    const guint poller = g_timeout_add_seconds(1, PollState, &watch);
    const guint onTerm = g_unix_signal_add(SIGTERM, QuitOnSignal, loop.get());
    const guint onInt = g_unix_signal_add(SIGINT, QuitOnSignal, loop.get());
    g_main_loop_run(loop.get());
    // The sources hold bare pointers to `watch` and `loop`, so they are removed while both still
    // exist.
    g_source_remove(poller);
    g_source_remove(onTerm);
    g_source_remove(onInt);
    announcer.withdrawAll();
    return 0;
}

int ListBoxes(const std::string& statePath) {
    std::vector<AnnouncedBox> boxes;
    if (ReadAnnouncedBoxes(statePath, boxes) != 0) return 1;
    for (const auto& box : boxes) {
        std::cout << box.serial << " " << box.address << " " << box.uuid << "\n";
    }
    return 0;
}

int Usage() {
    std::cerr << "usage: box-announcer --state FILE --folder DIR\n"
                 "       box-announcer --search SECONDS --address ADDRESS\n"
                 "       box-announcer --boxes FILE\n";
    return 2;
}

}  // namespace
}  // namespace zorvane

int main(int argc, char** argv) {
    std::string state, folder, address, listed;
    int searchSeconds = 0;
    // Options are taken in pairs. With "--state FILE --folder" argc is 4, the loop stops after the
    // first pair, and the even argc is refused below.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--state") {
            state = value;
        } else if (option == "--folder") {
            folder = value;
        } else if (option == "--address") {
            address = value;
        } else if (option == "--boxes") {
            listed = value;
        } else if (option == "--search") {
            // Text that isn't a number gives 0, which leaves the search branch below untaken.
            searchSeconds = std::atoi(value);
        } else {
            return zorvane::Usage();
        }
    }
    if (argc % 2 == 0) return zorvane::Usage();
    if (!listed.empty()) return zorvane::ListBoxes(listed);
    if (searchSeconds > 0 && !address.empty()) {
        return zorvane::RunMediaServerSearch(address, searchSeconds) == 0 ? 0 : 1;
    }
    if (state.empty() || folder.empty()) return zorvane::Usage();
    return zorvane::Announce(state, folder);
}
