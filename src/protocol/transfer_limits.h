#pragma once

// How much a peer may send in one answer, fitted to what the answer is for, and how long
// a transfer may go without moving a byte before it counts as stalled. An answer past its
// cap ends the transfer at once: nothing beyond the cap is kept in memory or on disk.

#include <cstdint>
#include <limits>

namespace zorvane {

// A transfer that moves no byte for this long has stalled.
inline constexpr long kStallSeconds = 60;
inline constexpr std::uint64_t kUnlimitedBytes = std::numeric_limits<std::uint64_t>::max();

struct TransferLimits {
    std::uint64_t maxBytes = kUnlimitedBytes;
    long stallSeconds = kStallSeconds;
};

}  // namespace zorvane
