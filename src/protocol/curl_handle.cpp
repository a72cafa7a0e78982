#include "protocol/curl_handle.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "foundation/super_log.h"
#include "protocol/http_fetch.h"

namespace zorvane {
namespace {

constexpr char kHttpOnly[] = "http,https";

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
    void operator()(char* text) const { curl_free(text); }
};

struct Receiver {
    std::string* text;
    int fd;
    std::uint64_t maxBytes;
    std::uint64_t received = 0;
    bool over = false;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* self) {
    auto& receiver = *static_cast<Receiver*>(self);
    const std::size_t total = size * count;
    if (total > receiver.maxBytes - receiver.received) {
        receiver.over = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (receiver.text)
        receiver.text->append(data, total);
    else if (!WriteAll(receiver.fd, data, total))
        return CURL_WRITEFUNC_ERROR;
    receiver.received += total;
    return total;
}

CURLcode Perform(CURL* curl, Receiver& receiver, const TransferLimits& limits,
                 std::stop_token stop) {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver);
    if (limits.maxBytes != kUnlimitedBytes)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    // Less than one byte a second for the whole stall limit: nothing moves any more.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    CURLcode code = PerformStoppable(curl, std::move(stop));
    if (receiver.over) code = CURLE_FILESIZE_EXCEEDED;
    if (code == CURLE_FILESIZE_EXCEEDED || code == CURLE_OPERATION_TIMEDOUT) {
        char* url = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url);
        const std::string why =
            code == CURLE_FILESIZE_EXCEEDED
                ? "answer refused: longer than " + std::to_string(limits.maxBytes) + " bytes"
                : "gave up: nothing arrived for " + std::to_string(limits.stallSeconds) +
                      " s, or time ran out";
        SuperLogWrite(1, std::string(url ? url : "") + ": " + why);
    }
    return code;
}

// The longest libcurl's wait lasts between two looks at the transfer; a stop wakes it sooner.
constexpr int kTransferPollMs = 1000;

}  // namespace

StoppableTransfer::StoppableTransfer(CURL* curl)
    : curl_(curl), multi_(curl_multi_init()), ownMulti_(true) {
    added_ = multi_ && curl_multi_add_handle(multi_, curl_) == CURLM_OK;
}

StoppableTransfer::StoppableTransfer(CURL* curl, CURLM* multi)
    : curl_(curl), multi_(multi), ownMulti_(false) {
    added_ = multi_ && curl_multi_add_handle(multi_, curl_) == CURLM_OK;
}

StoppableTransfer::~StoppableTransfer() {
    // A stopped transfer may still be resolving a name: the resolver's thread then ends on
    // its own instead of being waited for here.
    if (stopped_) curl_easy_setopt(curl_, CURLOPT_QUICK_EXIT, 1L);
    if (added_) curl_multi_remove_handle(multi_, curl_);
    if (multi_ && ownMulti_) curl_multi_cleanup(multi_);
}

CURLcode StoppableTransfer::perform(std::stop_token stop) {
    if (!added_) return CURLE_FAILED_INIT;
    const std::stop_callback wake(stop, [this] { curl_multi_wakeup(multi_); });
    for (;;) {
        if (stop.stop_requested()) {
            stopped_ = true;
            return CURLE_ABORTED_BY_CALLBACK;
        }
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
        int left = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi_, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl_)
                return message->data.result;
        if (curl_multi_poll(multi_, nullptr, 0, kTransferPollMs, nullptr) != CURLM_OK)
            return CURLE_OUT_OF_MEMORY;
    }
}

CURLcode PerformStoppable(CURL* curl, std::stop_token stop) {
    StoppableTransfer transfer(curl);
    return transfer.perform(std::move(stop));
}

void AllowOnlyHttp(CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kHttpOnly);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kHttpOnly);
}

bool IsHttpUrl(const std::string& url) {
    const std::unique_ptr<CURLU, UrlFree> parts(curl_url());
    char* scheme = nullptr;
    char* host = nullptr;
    if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parts.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return false;
    const std::unique_ptr<char, TextFree> schemeText(scheme);
    if (curl_url_get(parts.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
    const std::unique_ptr<char, TextFree> hostText(host);
    const std::string name = scheme;
    return (name == "http" || name == "https") && *host != '\0';
}

CURLcode PerformInto(CURL* curl, std::string& text, const TransferLimits& limits,
                     std::stop_token stop) {
    Receiver receiver{&text, -1, limits.maxBytes};
    return Perform(curl, receiver, limits, std::move(stop));
}

CURLcode PerformInto(CURL* curl, int fd, const TransferLimits& limits, std::stop_token stop) {
    Receiver receiver{nullptr, fd, limits.maxBytes};
    return Perform(curl, receiver, limits, std::move(stop));
}

Curl NewFetchHandle(const std::string& url) {
    Curl curl(curl_easy_init());
    if (!curl) return curl;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, kFetchConnectTimeoutSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    AllowOnlyHttp(curl.get());
    return curl;
}

}  // namespace zorvane
