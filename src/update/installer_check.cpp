/*
 * Checks a file on disk in two ways: by comparing its MD5 text with an expected one, and by
 * verifying a detached signature over its SHA-256 digest with OpenSSL. Both answer plain false on
 * a failure, so a caller can't tell an unreadable file from a wrong one. The small deleters
 * release the C handles on every early return.
 */
#include "update/installer_check.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "foundation/digest.h"
#include "foundation/unique_fd.h"

namespace zorvane {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Null for an empty path, a file that won't open or one without a PEM public key.
std::unique_ptr<EVP_PKEY, KeyFree> ReadPublicKey(const std::string& path) {
    if (path.empty()) return nullptr;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
    if (!file) return nullptr;
    return std::unique_ptr<EVP_PKEY, KeyFree>(
        PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr));
}

}  // namespace

bool InstallerDigestMatches(const std::string& path, const std::string& expectedMd5) {
    std::string hex;
    // The test for an empty digest keeps it from matching an empty expected one.
    return FileMd5(path, hex) == 0 && !hex.empty() && hex == expectedMd5;
}

bool InstallerSignatureValid(const std::string& path, const std::string& signature,
                             const std::string& publicKeyPath) {
    const auto key = ReadPublicKey(publicKeyPath);
    if (!key || signature.empty()) return false;
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context ||
        EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        // A signal can interrupt the read before any byte arrives; only that error is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        if (EVP_DigestVerifyUpdate(context.get(), buffer, static_cast<std::size_t>(n)) != 1)
            return false;
    }
    // Only 1 means a match: a mismatch gives 0 and an error may give a negative value, which would
    // pass a plain non-zero test.
    return EVP_DigestVerifyFinal(context.get(),
                                 reinterpret_cast<const unsigned char*>(signature.data()),
                                 signature.size()) == 1;
}

}  // namespace zorvane
