#pragma once

// The records of inotify reads turned into the change watcher's changes. A change of
// name is a MOVED_FROM record followed at once by the MOVED_TO record with the same
// cookie; a MOVED_FROM that ends a read waits for the next read's first record, and
// one that nothing completes is a move out of the watched trees.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorvane {

enum class WatchChangeKind {
    Added,        // created, or moved in from an unwatched place
    Removed,      // deleted, or moved out
    Modified,     // written and closed, or attributes changed
    Moved,        // a change of name within what the watches see
    WatchGone,    // the kernel dropped the watch (its folder was deleted or unmounted)
    FolderMoved,  // the watched folder itself moved
    Overflow,     // the kernel's queue overflowed: changes were lost
};

struct WatchChange {
    WatchChangeKind kind = WatchChangeKind::Added;
    int wd = -1;         // watch of the folder holding `name` (for Moved: the old name)
    std::string name{};  // entry name within that folder
    int toWd = -1;       // Moved: watch of the folder holding the new name
    std::string toName{};
    bool folder = false;

    bool operator==(const WatchChange&) const = default;
};

class WatchRecordParser {
public:
    // The changes of one read: whole inotify_event records as read() returned them.
    std::vector<WatchChange> Parse(const char* data, std::size_t size);

    // A MOVED_FROM waits for its MOVED_TO.
    bool HasPending() const { return pending_.has_value(); }
    // Nothing came to complete it: the entry left the watched trees (a Removed).
    std::optional<WatchChange> ExpirePending();

private:
    void Take(std::uint32_t mask, std::uint32_t cookie, int wd, std::string name,
              std::vector<WatchChange>& out);

    std::optional<WatchChange> pending_;
    std::uint32_t pendingCookie_ = 0;
};

}  // namespace zorvane
