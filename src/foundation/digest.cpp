#include "foundation/digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/text.h"
#include "foundation/unique_fd.h"

namespace zorvane {

struct Md5Stream::Context {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Md5Stream::Md5Stream() : context_(std::make_unique<Context>()) {
    EVP_DigestInit_ex(context_->ctx.get(), EVP_md5(), nullptr);
}

Md5Stream::~Md5Stream() = default;
Md5Stream::Md5Stream(Md5Stream&&) noexcept = default;
Md5Stream& Md5Stream::operator=(Md5Stream&&) noexcept = default;

void Md5Stream::update(const void* data, std::size_t size) {
    EVP_DigestUpdate(context_->ctx.get(), data, size);
}

Md5Digest Md5Stream::finish() {
    Md5Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->ctx.get(), digest.data(), &length);
    EVP_DigestInit_ex(context_->ctx.get(), EVP_md5(), nullptr);
    return digest;
}

Md5Digest Md5OfText(std::string_view bytes) {
    Md5Stream stream;
    stream.update(bytes.data(), bytes.size());
    return stream.finish();
}

std::string Md5Hex(const Md5Digest& digest) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (const auto byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 0xF];
    }
    return hex;
}

std::string Md5TextHex(std::string_view bytes) {
    return Md5Hex(Md5OfText(bytes));
}

bool Md5OfStream(int fd, Md5Digest& digest, std::stop_token stop) {
    Md5Stream stream;
    // Large blocks: the digest of a multi-gigabyte file is bound by read calls.
    constexpr std::size_t kBlock = 1 << 20;
    auto buffer = std::make_unique<char[]>(kBlock);
    bool complete = true;
    for (;;) {
        if (stop.stop_requested()) return false;
        const ssize_t n = read(fd, buffer.get(), kBlock);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) complete = false;
        if (n <= 0) break;
        stream.update(buffer.get(), static_cast<std::size_t>(n));
    }
    digest = stream.finish();
    return complete;
}

namespace {

constexpr std::size_t kDigestInputLimit = 10240;

// Legacy text never holds this byte (GBK lead and trail bytes end at 0xFE), so a digest
// over it and then the path's own bytes is one no legacy text can have.
constexpr char kOwnBytesMark = '\xFF';

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string PathMd5(std::string_view path) {
    if (IsAscii(path)) return Md5TextHex(path);
    const LegacyText legacy = ToLegacy(path, kDigestInputLimit);
    // The code page also drops some characters silently (the tag characters), so only a
    // text that converts back to the path holds it.
    if (legacy.exact && LegacyToWide(legacy.bytes) == path) return Md5TextHex(legacy.bytes);
    Md5Stream stream;
    stream.update(&kOwnBytesMark, 1);
    stream.update(path.data(), path.size());
    return Md5Hex(stream.finish());
}

std::string FormerPathMd5(std::string_view path) {
    const LegacyText legacy = ToLegacy(path, kDigestInputLimit);
    return Md5TextHex(legacy.exact ? std::string_view(legacy.bytes) : path);
}

int FileMd5(const std::string& path, std::string& hex, std::stop_token stop) {
    hex.clear();
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return errno;
    posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Md5Digest digest{};
    if (!Md5OfStream(fd.get(), digest, stop) && stop.stop_requested()) return 0;
    hex = Md5Hex(digest);
    return 0;
}

int UpdateFileMd5(const std::string& path, std::string& hex) {
    hex.clear();
    if (path.empty()) return 0;
    return FileMd5(path, hex) == 0 ? 1 : 0;
}

std::uint32_t ElfHash(std::string_view bytes) {
    std::uint32_t h = 0;
    for (const char c : bytes) {
        h = (h << 4) + static_cast<unsigned char>(c);
        const std::uint32_t g = h & 0xF0000000u;
        if (g != 0) h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

}  // namespace zorvane
