#include "protocol/json_message.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace zorvane {
namespace {

struct FreeDeleter {
    void operator()(char* text) const { cJSON_free(text); }
};

std::optional<std::string> Print(const cJSON* json) {
    std::unique_ptr<char, FreeDeleter> text(cJSON_Print(json));
    if (!text) return std::nullopt;
    return std::string(text.get());
}

bool IsSecret(const char* name) {
    return name && (strcasecmp(name, "passwd") == 0 || strcasecmp(name, "password") == 0 ||
                    strcasecmp(name, "token") == 0);
}

void Redact(cJSON* json) {
    for (cJSON* item = json ? json->child : nullptr; item; item = item->next) {
        if (cJSON_IsString(item) && IsSecret(item->string))
            cJSON_SetValuestring(item, "***");
        else
            Redact(item);
    }
}

}  // namespace

JsonRequest::JsonRequest() : root_(cJSON_CreateObject()) {}

JsonRequest::JsonRequest(std::string_view method, std::string_view type) : JsonRequest() {
    add("METHOD", method);
    add("TYPE", type);
}

JsonRequest& JsonRequest::add(std::string_view name, std::string_view value) & {
    if (root_)
        cJSON_AddItemToObject(root_.get(), std::string(name).c_str(),
                              cJSON_CreateString(std::string(value).c_str()));
    return *this;
}

JsonRequest& JsonRequest::addFolderList(const std::vector<std::string>& folders) & {
    if (!root_) return *this;
    cJSON* list = cJSON_AddArrayToObject(root_.get(), "FOLDERLIST");
    for (const std::string& folder : folders) {
        cJSON* entry = cJSON_CreateObject();
        cJSON_AddStringToObject(entry, "FOLDER", folder.c_str());
        cJSON_AddItemToArray(list, entry);
    }
    return *this;
}

std::optional<std::string> JsonRequest::print() const {
    if (!root_) return std::nullopt;
    return Print(root_.get());
}

std::optional<std::string> JsonRequest::printRedacted() const {
    if (!root_) return std::nullopt;
    CJsonPtr copy(cJSON_Duplicate(root_.get(), true));
    Redact(copy.get());
    return Print(copy.get());
}

JsonAnswer::JsonAnswer(std::string_view text)
    : root_(cJSON_ParseWithLength(text.data(), text.size())) {}

std::optional<std::string> JsonAnswer::text(const char* name) const {
    // cJSON_GetObjectItem compares names without regard to case.
    const cJSON* item = root_ ? cJSON_GetObjectItem(root_.get(), name) : nullptr;
    if (!cJSON_IsString(item) || !item->valuestring) return std::nullopt;
    return std::string(item->valuestring);
}

std::vector<std::pair<std::string, std::string>> JsonAnswer::members() const {
    std::vector<std::pair<std::string, std::string>> all;
    for (const cJSON* item = root_ ? root_->child : nullptr; item; item = item->next) {
        std::string value = cJSON_IsString(item) ? item->valuestring : Print(item).value_or("");
        all.emplace_back(item->string ? item->string : "", std::move(value));
    }
    return all;
}

int TextToInt(std::string_view text) {
    const std::string copy(text);
    const long value = std::strtol(copy.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

std::optional<long long> NumberInRange(std::string_view text, long long min, long long max) {
    const std::string copy(text);
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    if (errno == ERANGE || value < min || value > max) return std::nullopt;
    return value;
}

}  // namespace zorvane
