#include "foundation/text.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace zorvane {
namespace {

constexpr char kLegacyCodePage[] = "CP936";
constexpr char kHexDigits[] = "0123456789abcdef";

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using Converter = std::unique_ptr<void, IconvCloser>;

// iconv_open loads a conversion module; each thread keeps its own open handle.
iconv_t ThreadConverter(const char* to, const char* from) {
    thread_local Converter toLegacy, fromLegacy;
    Converter& slot = std::string_view(to) == kLegacyCodePage ? toLegacy : fromLegacy;
    if (!slot) {
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
        slot.reset(cd);
    }
    iconv(static_cast<iconv_t>(slot.get()), nullptr, nullptr, nullptr, nullptr);
    return static_cast<iconv_t>(slot.get());
}

// Length of the UTF-8 sequence at the start of `s`, 1 for a byte that starts none.
std::size_t Utf8SequenceLength(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t n = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 1;
    return n <= s.size() ? n : 1;
}

// Converts `in`, replacing what can't be converted by `replacement` and skipping
// `skip(rest)` input bytes. Returns false when something was replaced.
template <typename Skip>
bool Convert(iconv_t cd, std::string_view in, std::string_view replacement, std::string& out,
             Skip skip) {
    bool exact = true;
    out.clear();
    char buffer[1024];
    auto* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
        char* dst = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
        const int error = errno;
        out.append(buffer, dst);
        if (rc != static_cast<std::size_t>(-1) || error == E2BIG) continue;
        // EILSEQ or EINVAL: an unrepresentable character or a broken sequence.
        exact = false;
        out.append(replacement);
        const std::size_t n = skip(std::string_view(src, left));
        src += n;
        left -= n;
    }
    return exact;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendEscaped(std::string& out, unsigned char byte) {
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
}

// What a path segment carries as it is: RFC 3986's unreserved characters and the
// sub-delimiters that no server reads as anything but data (";" starts path parameters on
// some, "+" is a blank to form decoders).
bool PathSafe(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return std::string_view("-._~!$&'()*,=").find(c) != std::string_view::npos;
}

}  // namespace

LegacyText ToLegacy(std::string_view utf8, std::size_t maxBytes) {
    LegacyText result;
    iconv_t cd = ThreadConverter(kLegacyCodePage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        result.exact = false;
        return result;
    }
    result.exact = Convert(cd, utf8, "?", result.bytes, Utf8SequenceLength);
    if (result.bytes.size() > maxBytes) {
        // Cut before the character that would cross the limit: GBK lead bytes are >= 0x81.
        std::size_t cut = 0;
        for (std::size_t i = 0; i < result.bytes.size();) {
            const std::size_t n = static_cast<unsigned char>(result.bytes[i]) >= 0x81 ? 2 : 1;
            if (i + n > maxBytes) break;
            i += n;
            cut = i;
        }
        result.bytes.resize(cut);
        result.exact = false;
    }
    return result;
}

std::string WideToLegacyString(std::string_view utf8, std::size_t maxBytes) {
    return ToLegacy(utf8, maxBytes).bytes;
}

std::string LegacyToWide(std::string_view legacy) {
    std::string out;
    iconv_t cd = ThreadConverter("UTF-8", kLegacyCodePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    Convert(cd, legacy, "\xEF\xBF\xBD", out, [](std::string_view) { return std::size_t{1}; });
    return out;
}

std::string PercentDecodeUtf8(std::string_view escaped) {
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size() && escaped[i] != '\0'; ++i) {
        if (escaped[i] != '%') {
            out += escaped[i];
            continue;
        }
        // The escape always spans the two characters after "%"; a non-hex one ends the number.
        int value = 0;
        bool number = true;
        for (int k = 0; k < 2 && i + 1 < escaped.size(); ++k) {
            const int digit = HexValue(escaped[++i]);
            if (digit < 0) number = false;
            if (number) value = value * 16 + digit;
        }
        if (value == 0) break;
        out += static_cast<char>(value);
    }
    return out;
}

std::string EscapeNonAscii(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            AppendEscaped(out, byte);
        else
            out += c;
    }
    return out;
}

std::string EscapePathSpecials(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || byte >= 0x80 || PathSafe(c))
            out += c;
        else
            AppendEscaped(out, byte);
    }
    return out;
}

void FormUrlEncode(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool keep =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (keep)
            out += c;
        else
            AppendEscaped(out, byte);
    }
    text = std::move(out);
}

void FormUrlDecode(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    text = std::move(out);
}

}  // namespace zorvane
