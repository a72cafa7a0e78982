#pragma once

// The credential cipher shared with the box: one DES round under the first round
// key, on blank-padded 8-byte blocks, each block on its own. It only obscures the
// password on the wire and in config.db; it is no protection against a reader
// who knows the key, which is why the files that hold its output are user-only.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorvane {

struct CredentialKey {
    std::uint64_t k1 = 0;  // round key K1 of the FIPS 46-3 schedule
};

// `keySetting` is the configured credential key; its first 8 bytes are used,
// blank-padded when shorter.
CredentialKey CredentialSetKey(std::string_view keySetting);

// Enciphers the password's legacy-code-page bytes plus their terminating zero and
// returns the cipher bytes as lowercase hex.
std::string CredentialEncrypt(const CredentialKey& key, std::string_view legacyPassword);

// The password bytes (legacy code page) of a text form; meaningless input gives a
// meaningless or empty password, never an error.
std::string CredentialDecrypt(const CredentialKey& key, std::string_view text);

}  // namespace zorvane
