#pragma once

#include <string>
#include <string_view>

namespace zorvane {

// The account's mark in its box's UUID: the ELF hash of the user name's legacy-code-page
// bytes as "%08x", written as its first four digits, "-", its last four ("0068-2f95").
std::string AccountTag(std::string_view userName);

}  // namespace zorvane
