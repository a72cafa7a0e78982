#pragma once

// A PUT whose body goes out in large writes. neon hands a body to its socket 8 KiB at a
// time, a system call each; for the pieces of a large file that was most of what the
// client spent besides the wire. libcurl reads the file straight into its upload buffer
// and writes a mebibyte at a time. The answer is told as every WebDAV operation tells it
// (a DavResult), and the transfer keeps neon's patience: it has stalled only once nothing
// moved for the whole read time-out, not while the user holds it paused.

#include <stop_token>
#include <string>

#include "protocol/curl_handle.h"
#include "protocol/webdav.h"

namespace zorvane {

// From this many bytes a body goes through a LargeWriter.
inline constexpr long long kLargeWriteBodyBytes = 1 << 20;

struct LargePut {
    std::string url;  // scheme, host, port and the escaped path
    DavCredentials credentials;
    int fd = -1;  // the bytes offset .. offset + length of this file
    long long offset = 0;
    long long length = 0;
    int connectSeconds = kDavTimeoutSeconds;
};

// A libcurl handle and the loop it runs in, kept together so that the connection stays open
// from one PUT to the next. On one thread at a time.
class LargeWriter {
public:
    LargeWriter();

    // The DavResult of the PUT; `failure` says for the log what went wrong when it is not 0.
    int put(const LargePut& put, PutObserver* observer, const std::stop_token& stop,
            std::string& failure);

private:
    Curl curl_;
    CurlMulti multi_;
};

}  // namespace zorvane
