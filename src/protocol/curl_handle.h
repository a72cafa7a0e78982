#pragma once

// libcurl easy handles as owned values, and the handle every plain fetch starts from.

#include <curl/curl.h>

#include <memory>
#include <string>

namespace zorvane {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;

inline constexpr long kFetchConnectTimeoutSeconds = 10;

// A GET of `url` with the user agent the box and the cloud know the client by, the
// environment's proxies, and a connect time-out. Null when libcurl has no handle.
Curl NewFetchHandle(const std::string& url);

}  // namespace zorvane
