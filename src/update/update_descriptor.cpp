/*
 * Builds the descriptor's request address, picks quoted values out of the answer by plain text
 * search, and compares dotted version numbers. ReadDescriptor asks DescriptorValue for one key
 * after another and fills its result only when all were found. ParseVersion yields an array that
 * compares number by number, which IsNewerVersion relies on.
 */
#include "update/update_descriptor.h"

#include <algorithm>

namespace zorvane {
namespace {

// Four visible characters, backslash r backslash n, not a real carriage return and line feed.
constexpr std::string_view kEscapedLineBreak = "\\r\\n";

}  // namespace

std::string DescriptorUrl(const Settings& settings, std::string_view programVersion) {
    return "http://" + settings.cloudHost + ":" + std::to_string(settings.cloudPort) +
           "/zavurevira/update.json?t=2&v=" + std::string(programVersion);
}

std::optional<std::string> DescriptorValue(std::string_view descriptor, std::string_view key) {
    if (descriptor.size() < 2 || descriptor.front() != '{' || descriptor.back() != '}')
        return std::nullopt;
    const std::string_view inner = descriptor.substr(1, descriptor.size() - 2);
    const std::string quotedKey = "\"" + std::string(key) + "\"";
    const std::size_t at = inner.find(quotedKey);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t colon = inner.find(':', at);
    if (colon == std::string_view::npos || colon + 2 > inner.size()) return std::nullopt;
    const std::size_t start = colon + 2;
    const std::size_t end = inner.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(inner.substr(start, end - start));
}

int ReadDescriptor(std::string_view descriptor, UpdateDescriptor& out) {
    out = UpdateDescriptor{};
    // A missing key gives nullopt, which also differs from "true".
    if (DescriptorValue(descriptor, "success") != "true") return -1;
    std::optional<std::string> version = DescriptorValue(descriptor, "version");
    std::optional<std::string> debug = DescriptorValue(descriptor, "debug");
    std::optional<std::string> md5 = DescriptorValue(descriptor, "md5");
    std::optional<std::string> filename = DescriptorValue(descriptor, "filename");
    if (!version || !debug || !md5 || !filename) return -1;
    // Each pass shortens the text by one escaped break and the line feed put in can't form a new
    // one, so the loop ends.
    for (std::size_t at; (at = debug->find(kEscapedLineBreak)) != std::string::npos;)
        debug->replace(at, kEscapedLineBreak.size(), "\n");
    out = {std::move(*version), std::move(*debug), std::move(*md5), std::move(*filename)};
    return 0;
}

std::optional<VersionNumbers> ParseVersion(std::string_view text) {
    // Nine digits reach 999999999 at most, which fits a 32-bit unsigned, so the sum below can't
    // overflow.
    constexpr std::size_t kMostDigits = 9;
    VersionNumbers numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // The last number takes all the remaining text: "1.2.3.4.5" leaves "4.5", which fails on
        // its dot as a non-digit.
        const std::size_t dot = i + 1 < numbers.size() ? text.find('.') : text.size();
        if (dot == std::string_view::npos || dot == 0 || dot > kMostDigits) return std::nullopt;
        unsigned value = 0;
        for (const char c : text.substr(0, dot)) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        numbers[i] = value;
        // No dot follows the last number; the minimum keeps the removal inside the text.
        text.remove_prefix(std::min(dot + 1, text.size()));
    }
    return numbers;
}

bool IsNewerVersion(std::string_view offered, std::string_view programVersion) {
    const std::optional<VersionNumbers> newer = ParseVersion(offered);
    const std::optional<VersionNumbers> ours = ParseVersion(programVersion);
    return newer && ours && *newer > *ours;
}

}  // namespace zorvane
