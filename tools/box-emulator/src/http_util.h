#pragma once

// Small pieces of HTTP handling shared by the box and the cloud side.

#include <httplib.h>

#include <string>

namespace zorvane::emulator {

// The whole request body, exactly as sent (no form decoding, no size limit).
std::string ReadBody(const httplib::ContentReader& reader);

// 200 with the file's bytes, or 404 when `path` is empty or can't be read.
void SendFile(httplib::Response& response, const std::string& path, const std::string& contentType);

}  // namespace zorvane::emulator
