#pragma once

// MD5 digests (RFC 1321) in the form the box and the databases compare:
// 32 lowercase hex digits. ElfHash names media items and account tags.

#include <array>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace zorvane {

using Md5Digest = std::array<std::uint8_t, 16>;

// Incremental digest, for callers that see the data in pieces (a file being sent).
class Md5Stream {
public:
    Md5Stream();
    ~Md5Stream();
    Md5Stream(Md5Stream&&) noexcept;
    Md5Stream& operator=(Md5Stream&&) noexcept;

    void update(const void* data, std::size_t size);
    Md5Digest finish();  // the stream starts over afterwards

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

Md5Digest Md5OfText(std::string_view bytes);
std::string Md5Hex(const Md5Digest& digest);
std::string Md5TextHex(std::string_view bytes);

// Digests `fd` from its current position to its end. A read error ends the digest
// with the bytes read so far and returns false; so does a stop request.
bool Md5OfStream(int fd, Md5Digest& digest, std::stop_token stop = {});

// Key of a path in backuplist.db: the digest of its legacy-code-page text, so rows
// written by earlier installations keep matching. A path that the code page can't
// hold wholly is digested from a byte legacy text never contains followed by its own
// bytes: neither "?" for each such character nor the bare bytes, which are often the
// legacy text of another name, could keep two names apart.
std::string PathMd5(std::string_view path);

// The key earlier releases stored for a path (its own bytes when the code page can't
// hold it), to recognise rows written in that form.
std::string FormerPathMd5(std::string_view path);

// Content digest: 0 with `hex` set, or the errno of the failed open with `hex` empty.
// A stop request ends the reading early, with `hex` empty.
int FileMd5(const std::string& path, std::string& hex, std::stop_token stop = {});

// Same digest; 1 on success, 0 for an empty path or a file that can't be opened.
int UpdateFileMd5(const std::string& path, std::string& hex);

std::uint32_t ElfHash(std::string_view bytes);

}  // namespace zorvane
