#include "update/update_transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "foundation/unique_fd.h"
#include "protocol/curl_handle.h"
#include "protocol/http_fetch.h"

namespace zorvane {
namespace {

// The small fetches must not hold the start-up forever on a cloud that never answers.
constexpr long kTextTimeoutSeconds = 60;
// A download slower than one byte a second for a minute has stalled.
constexpr long kStallSeconds = 60;

int AbortOnStop(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

// Addresses come from the cloud's descriptor: only plain and TLS HTTP are followed, so
// no such address can read a local file or reach another protocol.
Curl NewHandle(const std::string& url, std::stop_token& stop) {
    Curl curl = NewFetchHandle(url);
    if (!curl) return curl;
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, AbortOnStop);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &stop);
    return curl;
}

struct TextSink {
    std::string* body;
    std::size_t limit;
};

std::size_t AppendText(char* data, std::size_t size, std::size_t count, void* sink) {
    auto* text = static_cast<TextSink*>(sink);
    const std::size_t total = size * count;
    if (text->body->size() + total > text->limit) return 0;
    text->body->append(data, total);
    return total;
}

std::size_t WriteToFd(char* data, std::size_t size, std::size_t count, void* fd) {
    const std::size_t total = size * count;
    for (std::size_t done = 0; done < total;) {
        const ssize_t n = write(*static_cast<int*>(fd), data + done, total - done);
        if (n <= 0) return done;
        done += static_cast<std::size_t>(n);
    }
    return total;
}

}  // namespace

int FetchText(const std::string& url, std::size_t limit, bool failOnErrorStatus, std::string& body,
              std::stop_token stop) {
    body.clear();
    Curl curl = NewHandle(url, stop);
    if (!curl) return -1;
    TextSink sink{&body, limit};
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, failOnErrorStatus ? 1L : 0L);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kTextTimeoutSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendText);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    if (curl_easy_perform(curl.get()) != CURLE_OK) {
        body.clear();
        return -1;
    }
    return 0;
}

int DownloadFile(const std::string& url, const std::string& localPath, std::stop_token stop) {
    std::string temporary = localPath + ".part-XXXXXX";
    UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) return -1;
    bool complete = false;
    if (Curl curl = NewHandle(url, stop)) {
        int target = fd.get();
        curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, kStallSeconds);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, WriteToFd);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &target);
        complete = curl_easy_perform(curl.get()) == CURLE_OK && fsync(fd.get()) == 0;
    }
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
    if (FetchText(DescriptorUrl(settings, programVersion), kDescriptorLimit, false, body, stop) !=
        0)
        return -1;
    return ReadDescriptor(body, out);
}

bool StartUpUpdateOffered(const Settings& settings, std::string_view programVersion) {
    UpdateDescriptor descriptor;
    return FetchDescriptor(settings, programVersion, descriptor) == 0 &&
           IsNewerVersion(descriptor.version, programVersion);
}

}  // namespace zorvane
