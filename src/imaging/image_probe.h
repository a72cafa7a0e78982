#pragma once

// What the upload worker asks of a file before making thumbnails of it.

#include <string>

namespace zorvane {

// True when the imaging library opens the file as a picture (see StartVips for the formats).
bool IsImageFile(const std::string& path);

// True when the EXIF Orientation tag of the first image directory is 6 or 8, that is when a
// viewer shows the picture turned by a quarter. False when the file cannot be read, holds no
// readable EXIF block or has no such tag.
bool IsQuarterTurned(const std::string& path);

}  // namespace zorvane
