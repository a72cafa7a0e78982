#include "protocol/dav_large_put.h"

#include <neon/ne_utils.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>

#include "protocol/curl_handle.h"
#include "protocol/put_body.h"

namespace zorvane {
namespace {

// The most libcurl 7.88 takes; a write of it fills the socket's buffer many times over.
constexpr long kUploadBufferBytes = 1 << 20;

using Clock = std::chrono::steady_clock;

struct Body {
    const LargePut& put;
    PutObserver* observer;
    const std::stop_token& stop;
    long long sent = 0;
    curl_off_t counted = 0;  // what libcurl last said it had sent
    Clock::time_point moved = Clock::now();
    const char* failure = nullptr;
    bool stalled = false;
};

std::size_t ReadBody(char* buffer, std::size_t size, std::size_t count, void* self) {
    auto& body = *static_cast<Body*>(self);
    if ((body.failure = BodyHeldBack(body.observer, body.stop))) return CURL_READFUNC_ABORT;
    // The time the user held the transfer paused is no stall.
    body.moved = Clock::now();
    const long long left = body.put.length - body.sent;
    if (left <= 0) return 0;
    const auto want = static_cast<std::size_t>(std::min<long long>(left, size * count));
    const ssize_t n = ReadAt(body.put.fd, buffer, want, body.put.offset + body.sent);
    if (n <= 0) {
        body.failure = kBodyReadFailed;
        return CURL_READFUNC_ABORT;
    }
    body.sent += n;
    if (body.observer)
        body.observer->block(buffer, static_cast<std::size_t>(n), body.sent, body.put.length);
    return static_cast<std::size_t>(n);
}

// libcurl rewinds only to send the whole body again.
int RewindBody(void* self, curl_off_t offset, int origin) {
    auto& body = *static_cast<Body*>(self);
    if (origin != SEEK_SET || offset != 0) return CURL_SEEKFUNC_CANTSEEK;
    body.sent = 0;
    if (body.observer) body.observer->restart();
    return CURL_SEEKFUNC_OK;
}

// Called at least once a second: nothing sent for the whole time-out, body or answer, ends it.
int WatchForStall(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto& body = *static_cast<Body*>(self);
    const auto now = Clock::now();
    if (uploaded != body.counted) {
        body.counted = uploaded;
        body.moved = now;
        return 0;
    }
    if (now - body.moved < std::chrono::seconds(kDavTimeoutSeconds)) return 0;
    body.stalled = true;
    body.failure = "timed out: nothing moved";
    return 1;
}

std::size_t DropAnswer(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// As neon would have told the same ending.
int DavResultOfTransfer(CURLcode code, long status, const Body& body, const std::stop_token& stop) {
    if (code == CURLE_OK) {
        if (status / 100 == 2) return 0;
        // The credentials went with the request: a challenge now is a refusal.
        if (status == 401) return kDavAuthFailed;
        return status > 0 ? static_cast<int>(status) : kDavRequestFailed;
    }
    if (stop.stop_requested()) return -1;
    if (body.stalled) return NE_TIMEOUT;
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return NE_LOOKUP;
        case CURLE_COULDNT_CONNECT:
            return NE_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return NE_TIMEOUT;
        default:
            return kDavRequestFailed;
    }
}

struct HeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

LargeWriter::LargeWriter() : curl_(curl_easy_init()), multi_(curl_multi_init()) {}

int LargeWriter::put(const LargePut& put, PutObserver* observer, const std::stop_token& stop,
                     std::string& failure) {
    failure.clear();
    if (stop.stop_requested()) return -1;
    CURL* handle = curl_.get();
    // The box waits for the body at once: no "Expect: 100-continue" round trip before it.
    const std::unique_ptr<curl_slist, HeaderListFree> headers(
        curl_slist_append(nullptr, "Expect:"));
    if (!handle || !multi_ || !headers) {
        failure = "no libcurl handle";
        return -1;
    }
    Body body{put, observer, stop};
    std::array<char, CURL_ERROR_SIZE> error{};
    // What the last PUT set goes; its open connection stays.
    curl_easy_reset(handle);
    AllowOnlyHttp(handle);
    curl_easy_setopt(handle, CURLOPT_URL, put.url.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // neon reaches the box directly; so does this.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(put.connectSeconds));
    curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(handle, CURLOPT_USERNAME, put.credentials.userName.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, put.credentials.passwordCipher.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(put.length));
    curl_easy_setopt(handle, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadBody);
    curl_easy_setopt(handle, CURLOPT_READDATA, &body);
    curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, RewindBody);
    curl_easy_setopt(handle, CURLOPT_SEEKDATA, &body);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, WatchForStall);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &body);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, DropAnswer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error.data());

    CURLcode code;
    {
        StoppableTransfer transfer(handle, multi_.get());
        code = transfer.perform(stop);
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    const int result = DavResultOfTransfer(code, status, body, stop);
    if (result != 0) {
        if (body.failure)
            failure = body.failure;
        else if (code != CURLE_OK)
            failure = error[0] != '\0' ? error.data() : curl_easy_strerror(code);
        else
            failure = "HTTP " + std::to_string(status);
    }
    return result;
}

}  // namespace zorvane
