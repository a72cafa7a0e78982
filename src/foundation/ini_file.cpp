#include "foundation/ini_file.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace zorvane {
namespace {

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string_view StripComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        const bool marker = line[i] == ';' || line[i] == '#';
        if (marker && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

}  // namespace

IniFile IniFile::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

IniFile IniFile::Parse(std::string_view text) {
    IniFile ini;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view raw = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        const std::string_view line = Trim(StripComment(raw));
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            ini.sections_.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos || ini.sections_.empty()) continue;
        ini.sections_.back().entries.push_back({std::string(Trim(line.substr(0, equals))),
                                                std::string(Trim(line.substr(equals + 1)))});
    }
    return ini;
}

const IniFile::Entry* IniFile::find(std::string_view section, std::string_view key) const {
    for (const auto& s : sections_) {
        if (s.name != section) continue;
        for (const auto& e : s.entries)
            if (e.key == key) return &e;
    }
    return nullptr;
}

std::optional<std::string> IniFile::get(std::string_view section, std::string_view key) const {
    if (const Entry* e = find(section, key)) return e->value;
    return std::nullopt;
}

std::string IniFile::getString(std::string_view section, std::string_view key,
                               std::string_view fallback) const {
    const Entry* e = find(section, key);
    return e ? e->value : std::string(fallback);
}

long long IniFile::getInt(std::string_view section, std::string_view key,
                          long long fallback) const {
    const Entry* e = find(section, key);
    if (!e) return fallback;
    long long value = 0;
    const char* begin = e->value.data();
    const char* end = begin + e->value.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end ? value : fallback;
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
    Section* target = nullptr;
    for (auto& s : sections_)
        if (s.name == section) target = &s;
    if (!target) target = &sections_.emplace_back(Section{std::string(section), {}});
    for (auto& e : target->entries) {
        if (e.key == key) {
            e.value = value;
            return;
        }
    }
    target->entries.push_back({std::string(key), std::string(value)});
}

bool IniFile::save(const std::string& path) const {
    std::ostringstream text;
    for (const auto& s : sections_) {
        text << '[' << s.name << "]\n";
        for (const auto& e : s.entries) text << e.key << '=' << e.value << '\n';
    }
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text.str();
        if (!out.flush()) {
            unlink(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace zorvane
