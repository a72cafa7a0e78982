#pragma once

// The client update descriptor ("update.json") as the cloud serves it, read with the
// minimal reader the server's output is written for, and the rule that decides whether
// the version it names is newer than ours.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/settings_file.h"

namespace zorvane {

struct UpdateDescriptor {
    std::string version;
    std::string debug;     // release notes, escaped line breaks already made line feeds
    std::string md5;       // 32 lowercase hex digits
    std::string filename;  // download address of the installer
};

// "http://<cloud host>:<cloud port>/zavurevira/update.json?t=2&v=<version>".
std::string DescriptorUrl(const Settings& settings, std::string_view programVersion);

// The value of `key` in `descriptor`: the text must begin with "{" and end with "}";
// from the first occurrence of the quoted key, the value starts one character after the
// next ":" (its opening quote) and runs up to the next double quote. So only a quoted
// value written right after the colon reads as itself. nullopt for a missing brace, key,
// colon or closing quote.
std::optional<std::string> DescriptorValue(std::string_view descriptor, std::string_view key);

// "success" must read "true"; then "version", "debug", "md5" and "filename" must all be
// there. 0 with `out` filled, -1 with `out` cleared.
int ReadDescriptor(std::string_view descriptor, UpdateDescriptor& out);

using VersionNumbers = std::array<unsigned, 4>;

// The four numbers of "a.b.c.d" (each one to nine digits); nullopt for any other text.
std::optional<VersionNumbers> ParseVersion(std::string_view text);

// The four numbers compared in turn: "2.10.0.0" is newer than "2.2.2.0". A text that is
// not four numbers is never newer, and nothing is newer than such a program version.
bool IsNewerVersion(std::string_view offered, std::string_view programVersion);

}  // namespace zorvane
