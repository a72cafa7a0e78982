#pragma once

// Every request the box and the cloud received, in order, with its raw body, so that
// tests can assert what the client sent byte for byte.

#include <cstddef>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zorvane::emulator {

struct LoggedRequest {
    std::string side;        // "box" or "cloud"
    std::string boxAddress;  // the box that was asked (box side)
    std::string method;      // HTTP method
    std::string path;
    std::string query;
    std::string command;  // "METHOD/TYPE", "cas.json", "media" ...
    std::string body;
};

class RequestLog {
public:
    void add(LoggedRequest entry);
    void reset();

    // [{index, time, side, boxAddress, method, path, query, command, body, bodyBase64}];
    // "body" shows invalid UTF-8 as U+FFFD, "bodyBase64" holds the exact bytes.
    nlohmann::json toJson() const;

    std::optional<std::string> body(std::size_t index) const;

private:
    struct Entry {
        LoggedRequest request;
        double time = 0;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

std::string Base64(std::string_view bytes);

}  // namespace zorvane::emulator
