#pragma once

// The update's transfers over plain HTTP: the descriptor, the installer's signature and
// the installer itself, with the user agent the cloud knows the client by and the
// proxies of the environment. A stop request ends a running transfer as a failure.

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

#include "foundation/settings_file.h"
#include "protocol/transfer_limits.h"
#include "update/update_descriptor.h"

namespace zorvane {

// Longest descriptor read; a longer body can't be a descriptor the reader accepts.
inline constexpr TransferLimits kDescriptorLimits{10239};
// Longest detached signature read (an RSA-16384 signature is 2,048 bytes).
inline constexpr TransferLimits kSignatureLimits{16384};
// Largest installer taken; the program's own packages are a small part of this.
inline constexpr TransferLimits kInstallerLimits{512ull << 20};

// GETs `url` into `body`, at most `limits.maxBytes` bytes. With `failOnErrorStatus` an HTTP
// error status fails the fetch; without it the body of any answer is read. 0 or -1.
int FetchText(const std::string& url, const TransferLimits& limits, bool failOnErrorStatus,
              std::string& body, std::stop_token stop = {});

// GETs `url` into `localPath` under a temporary name in the same folder, renamed into
// place only when complete. 0, or -1 with nothing left behind: also for a body past the
// limits' bytes or a transfer stalled past its seconds (the diagnostic log says which).
int DownloadFile(const std::string& url, const std::string& localPath, std::stop_token stop = {},
                 const TransferLimits& limits = kInstallerLimits);

// Fetches and reads the descriptor for `programVersion`; an empty version fails.
// 0 with `out` filled, -1 with it cleared.
int FetchDescriptor(const Settings& settings, std::string_view programVersion,
                    UpdateDescriptor& out, std::stop_token stop = {});

// The start-up check: true when the descriptor was fetched and offers a version newer
// than `programVersion`; the front end then offers the update instead of the login.
bool StartUpUpdateOffered(const Settings& settings, std::string_view programVersion,
                          std::stop_token stop = {});

}  // namespace zorvane
