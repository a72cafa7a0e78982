#pragma once

// Text forms at the system's borders. Local text and paths are UTF-8 bytes here;
// the legacy code page (936, GBK) is what account names, passwords, path digests and
// the credential cipher's input use, so boxes and stored digests of the installed
// base keep matching.

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvane {

struct LegacyText {
    std::string bytes;
    bool exact = true;  // false when some character had no legacy form and became "?"
};

// UTF-8 to the legacy code page; characters it can't represent (and bytes that are
// not UTF-8) become "?". At most `maxBytes` bytes, cut at a character boundary.
LegacyText ToLegacy(std::string_view utf8, std::size_t maxBytes = std::string::npos);
std::string WideToLegacyString(std::string_view utf8, std::size_t maxBytes = std::string::npos);

// Legacy code page to UTF-8; undecodable bytes become U+FFFD.
std::string LegacyToWide(std::string_view legacy);

// "%" and two hex digits become one byte (a non-hex character ends the number);
// decoding stops at a zero byte.
std::string PercentDecodeUtf8(std::string_view escaped);

// Bytes 0x80 and above become "%" and two lowercase hex digits; nothing else changes.
std::string EscapeNonAscii(std::string_view bytes);

// Every ASCII byte that a path segment can't carry as it is becomes "%xx" (lowercase
// hex), in one pass so inserted escapes stay: "%" -> "%25", " " -> "%20", "?" -> "%3f",
// controls too. Letters, digits, "-._~!$&'()*,=", "/" and bytes 0x80 and above (left to
// EscapeNonAscii) stay. Any name a local file may have thus reaches the box as itself.
std::string EscapePathSpecials(std::string_view path);

// Letters and digits kept, every other byte "%xx" (lowercase hex).
void FormUrlEncode(std::string& text);

// "+" -> blank, "%xx" -> byte; a "%" not followed by two hex digits stays literal.
void FormUrlDecode(std::string& text);

}  // namespace zorvane
