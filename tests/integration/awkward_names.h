#pragma once

// File names that a request line can't carry as they are: query and fragment marks,
// characters outside URIs, escapes that must stay literal, controls, blanks, non-ASCII.

#include <string>
#include <vector>

namespace zorvane::testing {

inline std::vector<std::string> AwkwardNames() {
    return {"q?1.txt", "q?2.txt", "a#b",  "100%",     "%3f",        "[x]",
            "a\\b",    "^",       "|",    "\"q\"",    "line\nfeed", "bell\x07tab\t",
            " b l ",   "<{`}>",   ";+:@", "宝 ő😀.txt"};
}

}  // namespace zorvane::testing
