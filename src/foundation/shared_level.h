#pragma once

// The shared-memory block through which every process running the diagnostic log
// learns a new level: 1,024 bytes of POSIX shared memory holding the level's name
// ("0", "1" or "2") as zero-terminated UTF-16LE text.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zorvane {

inline constexpr std::size_t kSharedLevelBytes = 1024;

// "/SuperLogShareMem.<uid>": one block per user, as the session-wide name was on the
// original platform.
std::string DefaultSharedLevelName();

class SharedLevelBlock {
public:
    enum class Outcome { Opened, Created, Failed };

    // Maps the existing block `name`, or creates it (mode 0600) filled with the name of
    // `initialLevel`. A block that belongs to another user, or that others may write,
    // is refused: it would let them steer this user's log.
    static Outcome OpenOrCreate(const std::string& name, int initialLevel,
                                std::optional<SharedLevelBlock>& block);

    // The level named in the block: "1", "0" or "2"; anything else reads as 1.
    int level() const;
    // The block's text as UTF-8, for the record of what another process left there.
    std::string text() const;
    // False for a level outside 0 to 2 or when the block can't be synced.
    bool publish(int level);

private:
    struct Unmap {
        void operator()(unsigned char* view) const;
    };
    using View = std::unique_ptr<unsigned char, Unmap>;

    explicit SharedLevelBlock(View view) : view_(std::move(view)) {}
    View view_;
};

// Writes `level` into the block `name`, creating the block when no process has yet;
// what `zorvane-cli log-level` does for the running programs. False on failure or a
// level outside 0 to 2.
bool PublishSharedLevel(const std::string& name, int level);

}  // namespace zorvane
