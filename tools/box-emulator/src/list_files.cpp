/*
 * Builds compact JSON arrays by joining strings, with the fields in a fixed order; no entries give
 * "[]".
 */
#include "list_files.h"

#include "wire_text.h"

namespace zorvane::emulator {

std::string FolderListText(const std::vector<std::string>& storagePaths) {
    std::string text = "[";
    for (const auto& path : storagePaths) {
        // Text beyond the opening bracket means that a record came before, so the comma goes
        // between records only.
        if (text.size() > 1) text += ",";
        text += "{\"FOLDER\":\"" + PercentEscape(path) + "\",\"STATUS\":\"1\"}";
    }
    return text + "]";
}

std::string FileListText(const std::vector<CloudEntry>& entries) {
    std::string text = "[";
    for (const auto& entry : entries) {
        if (text.size() > 1) text += ",";
        text += "{\"TYPE\":\"" + entry.kind + "\",\"NAME\":\"" + entry.name +
                "\",\"STATUS\":" + std::to_string(entry.status) + "}";
    }
    return text + "]";
}

}  // namespace zorvane::emulator
