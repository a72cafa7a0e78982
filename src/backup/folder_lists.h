#pragma once

// The box's list files and folder listings, read into what the folder views show:
// "folderlist.dat" (the permanent folders), "filelist.dat" (one folder of the cloud) and
// the WebDAV listing of a share folder.
//
// Both list files are byte streams of records: everything from a "{" to the next "}",
// braces included; bytes between records are ignored and a byte 0xFF ends the stream.
// The box writes records of at most 1,023 bytes. A longer one is read whole all the
// same: the limit was the old reader's buffer, and such a record names an entry (a long
// folder name) that the user needs. A record left open at the end is no record.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane {

inline constexpr char kStorageRoot[] = "/zorva/storage/";
inline constexpr char kPermanentStorageName[] = "永久存储";

// Box folder paths ("photos/2013/"), ordered by code unit.
using PermanentFolderSet = std::set<std::string>;

struct CloudEntry {
    bool folder = false;  // kind "FD"
    int status = 0;       // 0: shown crossed out
};
// By name, ordered by code unit.
using CloudEntries = std::map<std::string, CloudEntry>;

std::vector<std::string> ListFileRecords(std::string_view bytes);

// Each record percent-decoded; its folder is the text after the first "/zorva/storage/"
// up to the first "\",\"STATUS\"". A record lacking either names no folder and adds
// nothing (removing such a name from permanent storage later would be a request about a
// folder that does not exist).
PermanentFolderSet ParseFolderList(std::string_view bytes);

// Each record without its braces, split at the first two commas into kind, name and
// status; a field's value is the text after its first ":" without double quotes. The
// status is read as a decimal number (0 when there is none). A repeated name keeps its
// first entry; a record without a name adds nothing.
CloudEntries ParseFileList(std::string_view bytes);

// The folder names of a depth-1 listing of `listingPath` ("/webdav/" or
// "/webdav/photos/"): the hrefs ending with "/", percent-decoded, without the listing
// path and without any "/"; empty names and "永久存储" are left out.
std::set<std::string> ShareFolderNames(const std::vector<std::string>& hrefs,
                                       std::string_view listingPath);

}  // namespace zorvane
