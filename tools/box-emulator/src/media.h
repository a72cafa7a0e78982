#pragma once

// The box's media items ("/media/MediaItems/<id>.<format>"), served from the box's
// "media" table of the state: {"<id>.<format>": {"file": "<path under STACK>"} or
// {"text": "..."}, optionally "notReady": true to answer the "Thumbnail Failed" page}.

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

namespace zorvane::emulator {

inline constexpr std::string_view kThumbnailFailedPage =
    "<HTML><HEAD><TITLE>1001 Thumbnail Failed</TITLE></HEAD><BODY><H1>Thumbnail Failed</H1>"
    "Thumbnail and resized images are not ready.</BODY></HTML>";

// `entry` is the item's state record, null when the table has none (404).
void ServeMediaItem(const std::string& stackRoot, const std::string& item,
                    const nlohmann::json& entry, httplib::Response& response);

}  // namespace zorvane::emulator
