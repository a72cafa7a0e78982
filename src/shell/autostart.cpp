#include "shell/autostart.h"

#include <strings.h>

#include <string_view>

#include "shell/desktop_entries.h"
#include "shell/place_files.h"

namespace zorvane {
namespace {

constexpr char kDesktopProgramName[] = "zorvane";

// The value of `key` in the [Desktop Entry] group, escapes left as written.
std::string EntryValue(std::string_view text, std::string_view key) {
    bool inEntry = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry && line.size() > key.size() && line.substr(0, key.size()) == key &&
                   line[key.size()] == '=') {
            return std::string(line.substr(key.size() + 1));
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return {};
}

}  // namespace

std::string DesktopProgram(const std::string& programFolder) {
    return programFolder + "/" + kDesktopProgramName;
}

int IsAutorunRegistered(const std::string& program) {
    std::string text;
    if (ReadPlaceFile(AutostartFile(), text) != 0) return 0;
    if (EntryValue(text, "Hidden") == "true") return 0;
    const std::string expected = DesktopValue(AutostartExec(program));
    return strcasecmp(EntryValue(text, "Exec").c_str(), expected.c_str()) == 0 ? 1 : 0;
}

int RegisterAutorun(const std::string& program) {
    return ReplacePlaceFile(AutostartFile(), AutostartText(program));
}

int UnregisterAutorun() {
    return RemovePlaceFile(AutostartFile());
}

}  // namespace zorvane
