#include "shell/desktop_entries.h"

#include <string_view>

namespace zorvane {
namespace {

constexpr std::string_view kExecReserved = " \t\n\"'\\><~|&;$*?#()`";
constexpr char kAutorunSwitch[] = "/run:auto";
constexpr char kProgramName[] = "泽瓦管家";

// The label of a bookmark line: what follows its first blank.
std::string_view LabelOf(std::string_view line) {
    const std::size_t blank = line.find(' ');
    return blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
}

std::string_view UriOf(std::string_view line) {
    return line.substr(0, line.find(' '));
}

template <typename Keep>
std::string FilterLines(std::string_view text, Keep keep) {
    std::string kept;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!line.empty() && keep(line)) {
            kept += line;
            kept += '\n';
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return kept;
}

// A label or URI with a line break would split the file's lines.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

}  // namespace

std::string DesktopValue(std::string_view text) {
    std::string value;
    for (const char c : text) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value += c;
        }
    }
    return value;
}

std::string DesktopExecArgument(std::string_view argument) {
    std::string escaped;
    bool quote = argument.empty();
    for (const char c : argument) {
        if (kExecReserved.find(c) != std::string_view::npos) quote = true;
        if (c == '"' || c == '`' || c == '$' || c == '\\') escaped += '\\';
        if (c == '%') escaped += '%';
        escaped += c;
    }
    return quote ? "\"" + escaped + "\"" : escaped;
}

std::string WithBookmark(std::string_view bookmarks, std::string_view uri, std::string_view label) {
    const std::string line = OneLine(uri) + " " + OneLine(label);
    std::string kept = FilterLines(bookmarks, [&](std::string_view existing) {
        return LabelOf(existing) != LabelOf(line) && UriOf(existing) != UriOf(line);
    });
    return kept + line + "\n";
}

std::string WithoutBookmark(std::string_view bookmarks, std::string_view label) {
    const std::string ours = OneLine(label);
    return FilterLines(bookmarks,
                       [&](std::string_view existing) { return LabelOf(existing) != ours; });
}

std::string DesktopLinkText(std::string_view uri, std::string_view label,
                            std::string_view iconPath) {
    return "[Desktop Entry]\nType=Link\nName=" + DesktopValue(label) +
           "\nComment=" + DesktopValue(label) + "\nURL=" + DesktopValue(uri) +
           "\nIcon=" + DesktopValue(iconPath) + "\n";
}

std::string AutostartExec(std::string_view program) {
    return DesktopExecArgument(program) + " " + kAutorunSwitch;
}

std::string AutostartText(std::string_view program) {
    return std::string("[Desktop Entry]\nType=Application\nName=") + kProgramName +
           "\nExec=" + DesktopValue(AutostartExec(program)) +
           "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

}  // namespace zorvane
