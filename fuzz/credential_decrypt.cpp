// A password's text form as config.db or a peer may hold it.

#include <cstdlib>
#include <string>

#include "foundation/credential_cipher.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvane;
    const std::string_view text = fuzz::TextOf(data, size);
    const CredentialKey key = CredentialSetKey(text.substr(0, 8));
    CredentialDecrypt(key, text);

    // A password without zero bytes or trailing blanks that fits the text form comes back
    // as itself.
    const std::string_view password = text.substr(0, 100);
    if (password.find('\0') == std::string_view::npos &&
        (password.empty() || password.back() != ' ') &&
        CredentialDecrypt(key, CredentialEncrypt(key, password)) != password)
        std::abort();
    return 0;
}
