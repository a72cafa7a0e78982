/*
 * Keeps requests in a list in memory behind one mutex, so that threads can add, read and clear it
 * at the same time. An index is a position in that list: the one toJson reports is the one body
 * takes, and it starts again at 0 after a reset.
 */
#include "request_log.h"

#include <chrono>

namespace zorvane::emulator {

void RequestLog::add(LoggedRequest entry) {
    // Unix time in seconds with a fraction. It is read before the lock is taken, so entries added
    // at the same moment may carry times slightly out of order; the index is what gives their
    // order.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::lock_guard lock(mutex_);
    entries_.push_back({std::move(entry), std::chrono::duration<double>(now).count()});
}

void RequestLog::reset() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

nlohmann::json RequestLog::toJson() const {
    std::lock_guard lock(mutex_);
    auto list = nlohmann::json::array();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& r = entries_[i].request;
        list.push_back({{"index", i},
                        {"time", entries_[i].time},
                        {"side", r.side},
                        {"boxAddress", r.boxAddress},
                        {"method", r.method},
                        {"path", r.path},
                        {"query", r.query},
                        {"command", r.command},
                        {"body", r.body},
                        {"bodyBase64", Base64(r.body)}});
    }
    return list;
}

// Returns a copy, as the entry may be gone once the lock is released. An index past the end gives
// nullopt, which differs from a request with an empty body.
std::optional<std::string> RequestLog::body(std::size_t index) const {
    std::lock_guard lock(mutex_);
    if (index >= entries_.size()) return std::nullopt;
    return entries_[index].request.body;
}

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for each started group of three bytes: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts keep bytes from 0x80 up from being sign-extended over their neighbours. "Man"
        // splits into 19, 22, 5 and 46, which gives "TWFu".
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
    }
    // Padding fills the last group to four digits: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], '='};
    }
    return out;
}

}  // namespace zorvane::emulator
