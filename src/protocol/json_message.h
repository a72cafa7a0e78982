#pragma once

// The JSON objects of the command channel. Requests are printed in cJSON's
// formatted layout, which is on the wire: the box parses it byte for byte as its
// own firmware's cJSON prints it. Answers are read by member name without regard to
// case, and only string values count: the box sends numbers as strings.

#include <cjson/cJSON.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvane {

struct CJsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using CJsonPtr = std::unique_ptr<cJSON, CJsonDeleter>;

class JsonRequest {
public:
    JsonRequest();
    JsonRequest(std::string_view method, std::string_view type);

    // Members are printed in the order they are added.
    JsonRequest& add(std::string_view name, std::string_view value) &;
    JsonRequest&& add(std::string_view name, std::string_view value) && {
        return std::move(add(name, value));
    }
    // "FOLDERLIST": one object {"FOLDER": path} per folder, in the caller's order.
    JsonRequest& addFolderList(const std::vector<std::string>& folders) &;
    JsonRequest&& addFolderList(const std::vector<std::string>& folders) && {
        return std::move(addFolderList(folders));
    }

    // The formatted text; nullopt when cJSON can't print it.
    std::optional<std::string> print() const;
    // The same with the values of secret members (passwd, password, token) as "***",
    // for the diagnostic log.
    std::optional<std::string> printRedacted() const;

private:
    CJsonPtr root_;
};

class JsonAnswer {
public:
    // Parses `text`; an empty or broken text gives an answer without members.
    explicit JsonAnswer(std::string_view text);

    bool parsed() const { return root_ != nullptr; }
    // The member's value when it is present and a string.
    std::optional<std::string> text(const char* name) const;
    // Every member in the answer's order; values that are no strings as JSON text.
    std::vector<std::pair<std::string, std::string>> members() const;

private:
    CJsonPtr root_;
};

// The decimal text-to-integer conversion the box's answers are read with: leading
// blanks, an optional sign, then digits; anything else ends the number, no digits
// give 0.
int TextToInt(std::string_view text);

// A peer's number read the same way, where the caller can use it only within [min, max]:
// nullopt for a value outside, a value beyond 64 bits among them.
std::optional<long long> NumberInRange(std::string_view text, long long min, long long max);

}  // namespace zorvane
