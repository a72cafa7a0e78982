#pragma once

// The byte-level forms of the box's wire: form bodies that are not url-decoded, JSON
// whose strings carry raw bytes (GBK account names beside UTF-8 paths), and the
// percent escapes of texts the client decodes.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zorvane::emulator {

struct FormBody {
    std::string parameter;
    std::optional<std::string> token;
};

// "parameter=<json>" or "parameter=<json>&token=<token>": the JSON starts after the first
// "parameter=" and, with a token, ends at the last "&token=" (the JSON may hold "&").
// Nothing is url-decoded. False when there is no "parameter=" (or no "&token=").
bool SplitFormBody(std::string_view body, bool withToken, FormBody& out);

// JSON text whose strings (and member names) are kept as the bytes that were sent,
// whatever their encoding. False when the text is not JSON.
bool ParseWireJson(std::string_view text, nlohmann::json& out);

// Compact JSON text whose strings are written as their raw bytes.
std::string DumpWireJson(const nlohmann::json& value);

// The string member `name` of a parsed command, or nothing when absent or not a string.
std::optional<std::string> Member(const nlohmann::json& object, const char* name);

// A state value as answer text: strings as they are, numbers in decimal, booleans as
// "1"/"0", anything else `fallback`.
std::string AsText(const nlohmann::json& value, std::string_view fallback = "");
std::string TextAt(const nlohmann::json& object, const char* name, std::string_view fallback = "");

// A state value read as a whole number; 0 when it is missing or not one.
long long NumberAt(const nlohmann::json& object, const char* name);

// A state switch: a boolean, or a number that is not 0; `fallback` when it is missing.
bool FlagAt(const nlohmann::json& object, const char* name, bool fallback);

// The object member `name`, or an empty object when it is missing or of another kind.
const nlohmann::json& SectionAt(const nlohmann::json& object, const char* name);

// Texts the client percent-decodes: bytes 0x80 and above, controls, blank, and
// "%", "\"", "{", "}" become "%XX"; everything else is kept.
std::string PercentEscape(std::string_view utf8);

bool IsUtf8(std::string_view bytes);

// Bytes as UTF-8 for the state file: valid UTF-8 is kept, anything else is read as GBK
// (the client's legacy code page).
std::string StateText(std::string_view bytes);

// Decimal text of a whole number (an optional "-" and digits only).
bool ParseDecimal(std::string_view text, long long& value);

}  // namespace zorvane::emulator
