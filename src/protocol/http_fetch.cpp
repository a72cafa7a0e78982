#include "protocol/http_fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include "foundation/digest.h"
#include "foundation/text.h"
#include "foundation/unique_fd.h"
#include "protocol/curl_handle.h"

namespace zorvane {

namespace {

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

using Clock = std::chrono::steady_clock;

// Readable once a stop was requested, so that a wait on the connection ends with it.
class StopSignal {
public:
    explicit StopSignal(std::stop_token stop)
        : fd_(eventfd(0, EFD_CLOEXEC)), raise_(std::move(stop), [this] {
              const std::uint64_t one = 1;
              [[maybe_unused]] const ssize_t n = write(fd_.get(), &one, sizeof one);
          }) {}
    int fd() const { return fd_.get(); }

private:
    UniqueFd fd_;
    std::stop_callback<std::function<void()>> raise_;
};

// Waits for the connection to take more bytes or deliver some, until `deadline` at most;
// false when the time ran out or a stop came first.
bool WaitSocket(CURL* curl, bool forWriting, Clock::time_point deadline, const StopSignal& stop) {
    curl_socket_t socket = CURL_SOCKET_BAD;
    curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket);
    if (socket == CURL_SOCKET_BAD || stop.fd() < 0) return false;
    pollfd ready[] = {{socket, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0},
                      {stop.fd(), POLLIN, 0}};
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        const int n = poll(ready, 2, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && ready[1].revents == 0;
    }
}

}  // namespace

// The box's not-ready status has four digits, which libcurl refuses as malformed, so
// the status line is read by hand over a connection that libcurl opens (through the
// environment's proxy when there is one).
int ProbeUrl(const std::string& url, long stallSeconds, std::stop_token stop) {
    if (url.empty()) return 0;
    Curl curl = NewFetchHandle(url);
    if (!curl) return 0;
    curl_easy_setopt(curl.get(), CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPPROXYTUNNEL, 1L);
    const StopSignal stopped(stop);
    StoppableTransfer connection(curl.get());
    if (connection.perform(stop) != CURLE_OK) return 0;

    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), &curl_url_cleanup);
    char* host = nullptr;
    char* path = nullptr;
    if (curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parts.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return 0;
    std::unique_ptr<char, decltype(&curl_free)> hostText(host, &curl_free);
    curl_url_get(parts.get(), CURLUPART_PATH, &path, 0);
    std::unique_ptr<char, decltype(&curl_free)> pathText(path, &curl_free);
    char* query = nullptr;
    curl_url_get(parts.get(), CURLUPART_QUERY, &query, 0);
    std::unique_ptr<char, decltype(&curl_free)> queryText(query, &curl_free);

    std::string request = std::string("GET ") + (path ? path : "/") +
                          (query ? std::string("?") + query : "") + " HTTP/1.1\r\nHost: " + host +
                          "\r\nUser-Agent: " + kUserAgent +
                          "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n";
    // However slowly the box answers, the whole exchange ends within the stall limit.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(stallSeconds);
    for (std::size_t sent = 0; sent < request.size();) {
        std::size_t n = 0;
        const CURLcode code =
            curl_easy_send(curl.get(), request.data() + sent, request.size() - sent, &n);
        if (code == CURLE_AGAIN && WaitSocket(curl.get(), true, deadline, stopped)) continue;
        if (code != CURLE_OK) return 0;
        sent += n;
    }
    std::string line;
    while (line.find("\r\n") == std::string::npos && line.size() < 256) {
        char buffer[256];
        std::size_t n = 0;
        const CURLcode code = curl_easy_recv(curl.get(), buffer, sizeof buffer, &n);
        if (code == CURLE_AGAIN && WaitSocket(curl.get(), false, deadline, stopped)) continue;
        if (code != CURLE_OK || n == 0) break;
        line.append(buffer, n);
    }
    // "HTTP/1.1 1001 Thumbnail Failed": the status text is the second word.
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) return 0;
    const std::string status = line.substr(blank + 1, line.find(' ', blank + 1) - blank - 1);
    return status == std::to_string(kThumbnailFailedStatus) ? 0 : 1;
}

int IsThumbnailFailedPage(const std::string& localPath) {
    std::ifstream in(localPath, std::ios::binary);
    std::string firstLine;
    std::getline(in, firstLine);
    if (firstLine.find(kThumbnailFailedPage) == std::string::npos) return 1;
    in.close();
    unlink(localPath.c_str());
    return 0;
}

int FetchToFile(const std::string& localPath, const std::string& url, const TransferLimits& limits,
                std::stop_token stop) {
    if (url.empty()) return 0;
    if (FileExists(localPath)) return 1;
    if (ProbeUrl(url, limits.stallSeconds, stop) == 0) return 0;

    std::string temporary = localPath + ".part-XXXXXX";
    UniqueFd fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd) return 0;
    Curl curl = NewFetchHandle(url);
    CURLcode code = CURLE_FAILED_INIT;
    if (curl) {
        curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
        code = PerformInto(curl.get(), fd.get(), limits, std::move(stop));
    }
    const bool complete = code == CURLE_OK && fsync(fd.get()) == 0;
    fd.reset();
    if (!complete || rename(temporary.c_str(), localPath.c_str()) != 0) {
        unlink(temporary.c_str());
        return 0;
    }
    return IsThumbnailFailedPage(localPath);
}

std::string MediaItemUrl(const MediaItemRequest& request) {
    const std::string item = request.itemId + "." + request.format;
    const std::string key = request.account + "/MediaItems/" + item;
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", ElfHash(WideToLegacyString(key)));
    return "http://" + request.host + ":" + std::to_string(request.port) + "/media/MediaItems/" +
           item + "?id=" + hash;
}

int FetchMediaItem(const MediaItemRequest& request, const TransferLimits& limits,
                   std::stop_token stop) {
    return FetchToFile(request.localPath, MediaItemUrl(request), limits, std::move(stop));
}

}  // namespace zorvane
