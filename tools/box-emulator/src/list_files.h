#pragma once

// The list files the box prepares in its "/thumbnail/" folder for the folder views:
// "folderlist.dat" (the permanent folders) and "filelist.dat" (one level of the cloud).

#include <string>
#include <vector>

namespace zorvane::emulator {

// One record per folder: {"FOLDER":"<storage path>","STATUS":"<status>"}, the path
// percent-escaped (the client decodes records before reading them).
std::string FolderListText(const std::vector<std::string>& storagePaths);

struct CloudEntry {
    std::string kind;  // "FD" for a folder, "FL" for a file
    std::string name;
    long long status = 1;
};

// One record per entry: {"TYPE":"<kind>","NAME":"<name>","STATUS":<status>}, names as
// they are (the client reads them without decoding).
std::string FileListText(const std::vector<CloudEntry>& entries);

}  // namespace zorvane::emulator
