#pragma once

// The mounted share among the desktop's places: a file-manager bookmark labelled
// "泽瓦vu" and a link of that name on the desktop, drawn with the program's drive icon.

#include <string>

namespace zorvane {

// Both places for `uri`, replacing earlier ones of ours. 0; -1 when either can't be
// written, with both left as they were. Without a desktop folder only the bookmark is set.
int PlaceDrive(const std::string& uri, const std::string& iconPath);

// Removes our bookmark and desktop link; the user's other bookmarks stay. 0, or -1 when
// either could not be removed.
int RemoveDrivePlaces();

}  // namespace zorvane
