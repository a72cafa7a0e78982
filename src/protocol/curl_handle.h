#pragma once

// libcurl easy handles as owned values, and the handle every plain fetch starts from.
// Every handle of the program speaks plain and TLS HTTP only: the addresses it is given
// come from the box and the cloud, and must not reach a file or another protocol.

#include <curl/curl.h>

#include <memory>
#include <stop_token>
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

// Runs the transfers of one easy handle so that a stop request ends them at once, whatever
// they wait for (a name, a connection, an answer): libcurl's own loop looks at a progress
// callback only about once a second. While this lives, a connect-only handle's connection
// stays usable with curl_easy_send and curl_easy_recv.
class StoppableTransfer {
public:
    explicit StoppableTransfer(CURL* curl);
    // In `multi`, which keeps the connection for the next transfer of the handle.
    StoppableTransfer(CURL* curl, CURLM* multi);
    ~StoppableTransfer();
    StoppableTransfer(const StoppableTransfer&) = delete;
    StoppableTransfer& operator=(const StoppableTransfer&) = delete;

    // libcurl's code; CURLE_ABORTED_BY_CALLBACK (42) when `stop` ended the transfer or was
    // requested before it began, which then sends nothing.
    CURLcode perform(std::stop_token stop);

private:
    CURL* curl_;
    CURLM* multi_;
    bool ownMulti_;
    bool added_ = false;
    bool stopped_ = false;
};

struct CurlMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

// One transfer of `curl` as StoppableTransfer runs it.
CURLcode PerformStoppable(CURL* curl, std::stop_token stop);

// Performs the transfer with its body appended to `text` (or written to `fd`), at most
// `limits.maxBytes` of it, and ends it once no byte moved for `limits.stallSeconds` or
// when `stop` is requested. libcurl's code: CURLE_FILESIZE_EXCEEDED for a body past the cap
// (whether announced or sent), CURLE_OPERATION_TIMEDOUT for a stall (the diagnostic log
// says which), CURLE_ABORTED_BY_CALLBACK for a stop.
CURLcode PerformInto(CURL* curl, std::string& text, const TransferLimits& limits,
                     std::stop_token stop);
CURLcode PerformInto(CURL* curl, int fd, const TransferLimits& limits, std::stop_token stop);

}  // namespace zorvane
