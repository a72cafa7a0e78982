/*
 * Converts between the raw bytes on the wire and the JSON values and texts the emulator works
 * with. Parsing maps bytes to code points, runs the JSON library and maps back; dumping does the
 * same around the serializer. The readers of loosely typed members give a default where a value is
 * missing or of the wrong kind, instead of failing. The remaining functions escape, check and
 * convert plain text.
 */
#include "wire_text.h"

#include <charconv>

#include "foundation/text.h"

namespace zorvane::emulator {
namespace {

// nlohmann rejects strings that are not UTF-8, so bytes travel through the parser as the
// Latin-1 code points of the same value and are turned back into bytes afterwards.
std::string BytesToCodePoints(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else {
            // Two-byte UTF-8 form: 0xD6 becomes 0xC3 0x96, because 0xD6 >> 6 is 3 and 0xD6 & 0x3F
            // is 0x16.
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

std::string CodePointsToBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Lead bytes 0xC2 and 0xC3 cover exactly U+0080 to U+00FF, so 0xC3 0x96 gives (3 << 6) |
        // 0x16 = 0xD6. The size check keeps a lead byte at the very end from reading past the
        // text.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            bytes.push_back(static_cast<char>(((c & 0x03) << 6) | (next & 0x3F)));
            ++i;
        } else {
            // Code points above U+00FF only come from \u escapes: keep their UTF-8 bytes.
            bytes.push_back(static_cast<char>(c));
        }
    }
    return bytes;
}

// Rebuilds the value recursively with `convert` applied to every string; numbers, booleans and
// null are copied as they are.
template <class Convert>
nlohmann::json MapStrings(const nlohmann::json& value, const Convert& convert) {
    if (value.is_string()) return convert(value.get_ref<const std::string&>());
    if (value.is_array()) {
        auto out = nlohmann::json::array();
        for (const auto& element : value) out.push_back(MapStrings(element, convert));
        return out;
    }
    if (value.is_object()) {
        auto out = nlohmann::json::object();
        for (const auto& [name, member] : value.items()) {
            // Member names are converted as well, since they can carry the same raw bytes as
            // values.
            out[convert(name)] = MapStrings(member, convert);
        }
        return out;
    }
    return value;
}

}  // namespace

// For "parameter={}&token=ab" the JSON starts at 10 and the token mark is at 12, which leaves "{}"
// and "ab". `out` is written only on success.
bool SplitFormBody(std::string_view body, bool withToken, FormBody& out) {
    constexpr std::string_view kParameter = "parameter=";
    constexpr std::string_view kToken = "&token=";
    const auto start = body.find(kParameter);
    if (start == std::string_view::npos) return false;
    const auto jsonStart = start + kParameter.size();
    if (!withToken) {
        out.parameter = std::string(body.substr(jsonStart));
        out.token.reset();
        return true;
    }
    const auto tokenAt = body.rfind(kToken);
    // A token mark that precedes the JSON does not count; without this test the length below would
    // wrap around.
    if (tokenAt == std::string_view::npos || tokenAt < jsonStart) return false;
    out.parameter = std::string(body.substr(jsonStart, tokenAt - jsonStart));
    out.token = std::string(body.substr(tokenAt + kToken.size()));
    return true;
}

bool ParseWireJson(std::string_view text, nlohmann::json& out) {
    auto parsed = nlohmann::json::parse(BytesToCodePoints(text), nullptr, false);
    if (parsed.is_discarded()) return false;
    // Assigned only after a successful parse, so a failure leaves `out` as it was.
    out = MapStrings(parsed, [](const std::string& s) { return CodePointsToBytes(s); });
    return true;
}

std::string DumpWireJson(const nlohmann::json& value) {
    const auto mapped =
        MapStrings(value, [](const std::string& s) { return BytesToCodePoints(s); });
    // The mapped strings are always valid UTF-8, so dump() does not throw on raw bytes. JSON
    // punctuation is ASCII and passes through the way back unchanged.
    return CodePointsToBytes(mapped.dump());
}

std::optional<std::string> Member(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string AsText(const nlohmann::json& value, std::string_view fallback) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    if (value.is_number_unsigned()) return std::to_string(value.get<unsigned long long>());
    // The cast drops the fraction towards zero: 2.9 becomes "2" and -2.9 becomes "-2".
    if (value.is_number_float()) return std::to_string(static_cast<long long>(value.get<double>()));
    return std::string(fallback);
}

std::string TextAt(const nlohmann::json& object, const char* name, std::string_view fallback) {
    if (!object.is_object()) return std::string(fallback);
    const auto it = object.find(name);
    if (it == object.end()) return std::string(fallback);
    return AsText(*it, fallback);
}

long long NumberAt(const nlohmann::json& object, const char* name) {
    long long value = 0;
    // Going through text lets the string "42" and the number 42 both give 42, and true give 1. The
    // check matters because a partial parse such as "12x" has already stored 12 in `value`.
    return ParseDecimal(TextAt(object, name, "0"), value) ? value : 0;
}

bool FlagAt(const nlohmann::json& object, const char* name, bool fallback) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(name);
    if (it == object.end()) return fallback;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    // Strings are not interpreted, so even "0" or "false" gives the fallback.
    return fallback;
}

const nlohmann::json& SectionAt(const nlohmann::json& object, const char* name) {
    // Static because a reference is returned: a local object would dangle. A section that is found
    // refers into `object`, so it must not be used after `object` is gone.
    static const nlohmann::json empty = nlohmann::json::object();
    if (!object.is_object()) return empty;
    const auto it = object.find(name);
    return it != object.end() && it->is_object() ? *it : empty;
}

std::string PercentEscape(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (unsigned char c : utf8) {
        // "%" is escaped itself so that decoding restores the text exactly; a blank becomes "%20".
        // The unsigned loop variable keeps bytes from 0x80 up from comparing as negative.
        if (c >= 0x80 || c <= 0x20 || c == 0x7F || c == '%' || c == '"' || c == '{' || c == '}') {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Decodes each sequence instead of only checking its shape: 0xE4 0xBD 0xA0 builds 0x4, 0x13D, then
// 0x4F60. Empty input counts as valid.
bool IsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        unsigned int codePoint = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            // A stray continuation byte, or a lead byte of 0xF8 and above, cannot start a
            // sequence.
            return false;
        }
        // A sequence cut off by the end of the input is invalid, and the loop below must not read
        // beyond it.
        if (i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        static constexpr unsigned int kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The table is indexed by sequence length and rejects overlong forms: 0xC0 0xAF decodes to
        // 0x2F, below the 0x80 that two bytes require. Surrogates and values past the Unicode
        // limit fail as well.
        if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string StateText(std::string_view bytes) {
    // The UTF-8 test comes first, so bytes that happen to be valid UTF-8 are never converted.
    return IsUtf8(bytes) ? std::string(bytes) : LegacyToWide(bytes);
}

bool ParseDecimal(std::string_view text, long long& value) {
    if (text.empty()) return false;
    const auto* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // Requiring the end pointer rejects trailing characters, and from_chars itself accepts neither
    // leading blanks nor "+". Overflow returns false with `value` untouched.
    return error == std::errc() && ptr == end;
}

}  // namespace zorvane::emulator
