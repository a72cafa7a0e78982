#pragma once

// What every target starts from: libFuzzer's bytes as text, cut into fields.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zorvane::fuzz {

inline std::string_view TextOf(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The parts of `text` between `separator`s, empty ones included.
inline std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + 1);
    }
}

}  // namespace zorvane::fuzz
