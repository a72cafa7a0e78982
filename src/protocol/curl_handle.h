#pragma once

// libcurl easy handles as owned values, and the handle every plain fetch starts from.
// Every handle of the program speaks plain and TLS HTTP only: the addresses it is given
// come from the box and the cloud, and must not reach a file or another protocol.

#include <curl/curl.h>

#include <memory>
#include <string>

#include "protocol/transfer_limits.h"

namespace zorvane {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;

inline constexpr long kFetchConnectTimeoutSeconds = 10;

// Limits the handle to http and https, for its address and every redirect it follows.
void AllowOnlyHttp(CURL* curl);

// True when `url` is an absolute "http://" or "https://" address with a host.
bool IsHttpUrl(const std::string& url);

// A GET of `url` with the user agent the box and the cloud know the client by, the
// environment's proxies, a connect time-out and HTTP only. Null when libcurl has no handle.
Curl NewFetchHandle(const std::string& url);

// Performs the transfer with its body appended to `text` (or written to `fd`), at most
// `limits.maxBytes` of it, and ends it once no byte moved for `limits.stallSeconds`.
// libcurl's code: CURLE_FILESIZE_EXCEEDED for a body past the cap (whether announced or
// sent), CURLE_OPERATION_TIMEDOUT for a stall; the diagnostic log says which.
CURLcode PerformInto(CURL* curl, std::string& text, const TransferLimits& limits);
CURLcode PerformInto(CURL* curl, int fd, const TransferLimits& limits);

}  // namespace zorvane
