/*
 * Fetches text into memory and files onto disk with libcurl, and builds the descriptor fetch and
 * the start-up check on top. Both kinds of transfer share a handle that follows redirects, and
 * both run under a size limit and a stop token. Callers learn of a failure as -1, or as false from
 * the start-up check.
 */
#include "update/update_transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "foundation/unique_fd.h"
#include "protocol/curl_handle.h"
#include "protocol/http_fetch.h"

namespace zorvane {
namespace {

// The small fetches must not hold the start-up forever on a cloud that never answers.
constexpr long kTextTimeoutSeconds = 60;

// May return null; callers test the handle before setting more options.
Curl NewHandle(const std::string& url) {
    Curl curl = NewFetchHandle(url);
    if (curl) curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    return curl;
}

}  // namespace

int FetchText(const std::string& url, const TransferLimits& limits, bool failOnErrorStatus,
              std::string& body, std::stop_token stop) {
    body.clear();
    Curl curl = NewHandle(url);
    if (!curl) return -1;
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, failOnErrorStatus ? 1L : 0L);
    // Bounds the whole transfer, however steadily it runs; DownloadFile sets no such bound, as a
    // large installer could exceed it.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kTextTimeoutSeconds);
    const CURLcode code = PerformInto(curl.get(), body, limits, std::move(stop));
    if (code != CURLE_OK) {
        body.clear();
        return -1;
    }
    return 0;
}

int DownloadFile(const std::string& url, const std::string& localPath, std::stop_token stop,
                 const TransferLimits& limits) {
    std::string temporary = localPath + ".part-XXXXXX";
    // mkostemp writes the real name over the six X's, so `temporary` is right for the rename and
    // the unlink below.
    UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) return -1;
    // Stands when no handle could be made, so that case takes the same clean-up path as a failed
    // transfer.
    CURLcode code = CURLE_FAILED_INIT;
    if (Curl curl = NewHandle(url)) {
        curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
        code = PerformInto(curl.get(), fd.get(), limits, std::move(stop));
    }
    // The data is flushed before the rename, so a write error that shows up late still keeps the
    // file from getting its final name.
    const bool complete = code == CURLE_OK && fsync(fd.get()) == 0;
    fd.reset();
    if (!complete || rename(temporary.c_str(), localPath.c_str()) != 0) {
        unlink(temporary.c_str());
        return -1;
    }
    return 0;
}

int FetchDescriptor(const Settings& settings, std::string_view programVersion,
                    UpdateDescriptor& out, std::stop_token stop) {
    out = UpdateDescriptor{};
    if (programVersion.empty()) return -1;
    std::string body;
    // An HTTP error status is no failure here; ReadDescriptor judges the body alone.
    if (FetchText(DescriptorUrl(settings, programVersion), kDescriptorLimits, false, body, stop) !=
        0)
        return -1;
    return ReadDescriptor(body, out);
}

bool StartUpUpdateOffered(const Settings& settings, std::string_view programVersion,
                          std::stop_token stop) {
    UpdateDescriptor descriptor;
    // A failed fetch counts as no offer, so the caller can't tell it from being up to date.
    return FetchDescriptor(settings, programVersion, descriptor, std::move(stop)) == 0 &&
           IsNewerVersion(descriptor.version, programVersion);
}

}  // namespace zorvane
