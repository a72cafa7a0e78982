#pragma once

// A small key-value file in the layout of the old private profile files:
// "[Section]" headers and "Key=Value" lines. Blanks around keys and values are
// dropped, and so is a comment that starts with ";" or "#" at the beginning of a
// line or after a blank, so hand-written settings files may annotate their values.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane {

class IniFile {
public:
    // Reads `path`; a missing or unreadable file gives an empty set of values.
    static IniFile Load(const std::string& path);
    // The values of a file's text.
    static IniFile Parse(std::string_view text);

    std::optional<std::string> get(std::string_view section, std::string_view key) const;
    std::string getString(std::string_view section, std::string_view key,
                          std::string_view fallback = {}) const;
    // The value as a decimal integer; `fallback` when absent or not a number.
    long long getInt(std::string_view section, std::string_view key, long long fallback) const;

    void set(std::string_view section, std::string_view key, std::string_view value);

    // Writes all sections back through a temporary file renamed into place, so a
    // reader never sees half a file. Returns false when the file can't be written.
    bool save(const std::string& path) const;

private:
    // Sections and keys keep the order of the file so a save changes only values.
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    std::vector<Section> sections_;

    const Entry* find(std::string_view section, std::string_view key) const;
};

}  // namespace zorvane
