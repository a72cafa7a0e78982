/*
 * Answers a request for one media item from its state record. The checks run in a fixed order: no
 * record gives 404, a not-ready mark wins over any content, and inline text wins over a file.
 */
#include "media.h"

#include "box_paths.h"
#include "http_util.h"
#include "wire_text.h"

namespace zorvane::emulator {
namespace {

std::string ContentType(const std::string& item) {
    const auto dot = item.rfind('.');
    // The comparison is case-sensitive: "a.JPG" gives image/jpeg, while "a.PNG" falls through to
    // application/octet-stream.
    const auto format = dot == std::string::npos ? std::string() : item.substr(dot + 1);
    if (format == "jpg" || format == "jpeg" || format == "JPG") return "image/jpeg";
    if (format == "png") return "image/png";
    if (format == "gif") return "image/gif";
    return "application/octet-stream";
}

}  // namespace

void ServeMediaItem(const std::string& stackRoot, const std::string& item,
                    const nlohmann::json& entry, httplib::Response& response) {
    if (!entry.is_object()) {
        response.status = 404;
        return;
    }
    if (FlagAt(entry, "notReady", false)) {
        const auto status = NumberAt(entry, "notReadyStatus");
        // Without a positive notReadyStatus the HTTP status itself is 1001, the number in the
        // page's title.
        response.status = status > 0 ? static_cast<int>(status) : 1001;
        response.set_content(std::string(kThumbnailFailedPage), "text/html");
        return;
    }
    if (entry.contains("text")) {
        response.status = 200;
        response.set_content(TextAt(entry, "text"), ContentType(item));
        return;
    }
    const auto file = TextAt(entry, "file");
    SendFile(response, IsPlainRelativePath(file) ? stackRoot + "/" + file : "", ContentType(item));
}

}  // namespace zorvane::emulator
