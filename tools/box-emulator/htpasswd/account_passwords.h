#pragma once

// The Basic-auth lines of the box's WebDAV tree, made from the emulator's accounts:
// the client authenticates with the account name and the credential cipher's text of
// the password, both in the legacy code page.

#include <string>
#include <vector>

namespace zorvane {

struct DavCredential {
    std::string user;      // legacy code page
    std::string password;  // the cipher's text form
    bool operator==(const DavCredential&) const = default;
};

// 0 with `out` filled from the state file's "credentialKey" and "accounts", -1 when the
// file can't be read or parsed. Accounts whose name holds ":" or a line break can't be
// written to an htpasswd file and are left out with a warning.
int ReadDavCredentials(const std::string& statePath, std::vector<DavCredential>& out);

// 0 with the state file's "credentialKey" in `out`, -1 when it can't be read.
int ReadCredentialKeySetting(const std::string& statePath, std::string& out);

// Writes "user:hash" lines (bcrypt) to `path` through a temporary file and a rename, so
// Apache never reads half a file. 0 or -1.
int WriteHtpasswd(const std::vector<DavCredential>& credentials, const std::string& path);

}  // namespace zorvane
