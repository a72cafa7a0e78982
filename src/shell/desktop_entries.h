#pragma once

// The texts of the desktop's own places: the file manager's bookmark line, the link on
// the desktop and the autostart entry. Pure text in, text out.

#include <string>
#include <string_view>

namespace zorvane {

// A string value of a desktop entry: backslash, line feed, tab and carriage return escaped.
std::string DesktopValue(std::string_view text);

// One argument of an Exec line, quoted when it holds a blank or any reserved character.
std::string DesktopExecArgument(std::string_view argument);

// The GTK bookmarks file `bookmarks` with a line for `uri` labelled `label` at its end;
// earlier lines with that label or that URI are dropped, the user's other lines kept.
std::string WithBookmark(std::string_view bookmarks, std::string_view uri, std::string_view label);
// `bookmarks` without the lines labelled `label`.
std::string WithoutBookmark(std::string_view bookmarks, std::string_view label);

// The desktop's link to the mounted share, named `label`, drawn with `iconPath`.
std::string DesktopLinkText(std::string_view uri, std::string_view label,
                            std::string_view iconPath);

// The autostart entry that starts `program` with "/run:auto" at login.
std::string AutostartText(std::string_view program);
// The Exec line's value that `AutostartText` writes for `program`.
std::string AutostartExec(std::string_view program);

}  // namespace zorvane
