#include "backup/folder_lists.h"

#include <algorithm>

#include "foundation/text.h"
#include "protocol/json_message.h"

namespace zorvane {
namespace {

constexpr char kStatusMarker[] = "\",\"STATUS\"";

void RemoveAll(std::string& text, std::string_view what) {
    if (what.empty()) return;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

std::string FieldValue(std::string_view field) {
    const auto colon = field.find(':');
    if (colon == std::string_view::npos) return {};
    std::string value(field.substr(colon + 1));
    std::erase(value, '"');
    return value;
}

}  // namespace

std::vector<std::string> ListFileRecords(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\xFF'));
    std::vector<std::string> records;
    for (auto open = bytes.find('{'); open != std::string_view::npos;) {
        const auto close = bytes.find('}', open);
        if (close == std::string_view::npos) break;
        records.emplace_back(bytes.substr(open, close - open + 1));
        open = bytes.find('{', close);
    }
    return records;
}

PermanentFolderSet ParseFolderList(std::string_view bytes) {
    PermanentFolderSet folders;
    for (const std::string& record : ListFileRecords(bytes)) {
        const std::string text = PercentDecodeUtf8(record);
        const auto root = text.find(kStorageRoot);
        if (root == std::string::npos) continue;
        const auto start = root + std::string_view(kStorageRoot).size();
        const auto marker = text.find(kStatusMarker, start);
        if (marker == std::string::npos) continue;
        folders.insert(text.substr(start, marker - start));
    }
    return folders;
}

CloudEntries ParseFileList(std::string_view bytes) {
    CloudEntries entries;
    for (std::string record : ListFileRecords(bytes)) {
        std::erase(record, '{');
        std::erase(record, '}');
        const std::string_view text = record;
        const auto first = text.find(',');
        const auto second = first == std::string_view::npos ? first : text.find(',', first + 1);
        const std::string kind = FieldValue(text.substr(0, first));
        const std::string name = first == std::string_view::npos
                                     ? std::string()
                                     : FieldValue(text.substr(first + 1, second - first - 1));
        const std::string status =
            second == std::string_view::npos ? std::string() : FieldValue(text.substr(second + 1));
        if (name.empty()) continue;
        entries.emplace(name, CloudEntry{kind == "FD", TextToInt(status)});
    }
    return entries;
}

std::set<std::string> ShareFolderNames(const std::vector<std::string>& hrefs,
                                       std::string_view listingPath) {
    std::set<std::string> names;
    for (const std::string& href : hrefs) {
        std::string name = PercentDecodeUtf8(href);
        if (name.empty() || name.back() != '/') continue;
        RemoveAll(name, listingPath);
        std::erase(name, '/');
        if (!name.empty() && name != kPermanentStorageName) names.insert(name);
    }
    return names;
}

}  // namespace zorvane
