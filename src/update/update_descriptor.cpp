#include "update/update_descriptor.h"

namespace zorvane {
namespace {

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
    if (DescriptorValue(descriptor, "success") != "true") return -1;
    std::optional<std::string> version = DescriptorValue(descriptor, "version");
    std::optional<std::string> debug = DescriptorValue(descriptor, "debug");
    std::optional<std::string> md5 = DescriptorValue(descriptor, "md5");
    std::optional<std::string> filename = DescriptorValue(descriptor, "filename");
    if (!version || !debug || !md5 || !filename) return -1;
    for (std::size_t at; (at = debug->find(kEscapedLineBreak)) != std::string::npos;)
        debug->replace(at, kEscapedLineBreak.size(), "\n");
    out = {std::move(*version), std::move(*debug), std::move(*md5), std::move(*filename)};
    return 0;
}

bool IsNewerVersion(std::string_view offered, std::string_view programVersion) {
    return offered > programVersion;
}

}  // namespace zorvane
