#pragma once

// What a downloaded installer must pass before it may be started: the digest the
// descriptor promised, and a detached signature by the publisher whose public key the
// settings name.

#include <string>

namespace zorvane {

// True when the file can be read and its digest equals `expectedMd5` exactly (the
// comparison is case-sensitive: an upper-case digest never matches).
bool InstallerDigestMatches(const std::string& path, const std::string& expectedMd5);

// True when `signature` is a valid signature of the file's SHA-256 digest by the key
// in the PEM file `publicKeyPath` (RSA or EC), as `openssl dgst -sha256 -sign KEY -out
// F.sig F` makes it. No key file, an unreadable key or file: false.
bool InstallerSignatureValid(const std::string& path, const std::string& signature,
                             const std::string& publicKeyPath);

}  // namespace zorvane
