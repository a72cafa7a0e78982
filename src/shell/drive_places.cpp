#include "shell/drive_places.h"

#include "shell/desktop_entries.h"
#include "shell/drive_names.h"
#include "shell/place_files.h"

namespace zorvane {

int PlaceDrive(const std::string& uri, const std::string& iconPath) {
    const std::string bookmarksFile = BookmarksFile();
    std::string before;
    const int read = ReadPlaceFile(bookmarksFile, before);
    if (read < 0) return -1;
    if (ReplacePlaceFile(bookmarksFile, WithBookmark(before, uri, kShareName)) != 0) return -1;

    const std::string link = DesktopLinkFile();
    if (link.empty() ||
        ReplacePlaceFile(link, DesktopLinkText(uri, kShareName, iconPath), 0755) == 0)
        return 0;
    // The bookmark goes back to what it was: a half-placed drive is no place at all.
    if (read == 1)
        RemovePlaceFile(bookmarksFile);
    else
        ReplacePlaceFile(bookmarksFile, before);
    return -1;
}

int RemoveDrivePlaces() {
    int result = 0;
    const std::string bookmarksFile = BookmarksFile();
    std::string bookmarks;
    const int read = ReadPlaceFile(bookmarksFile, bookmarks);
    if (read < 0) result = -1;
    if (read == 0) {
        const std::string kept = WithoutBookmark(bookmarks, kShareName);
        if (kept != bookmarks && ReplacePlaceFile(bookmarksFile, kept) != 0) result = -1;
    }
    const std::string link = DesktopLinkFile();
    if (!link.empty() && RemovePlaceFile(link) != 0) result = -1;
    return result;
}

}  // namespace zorvane
