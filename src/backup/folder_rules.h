#pragma once

// Which local items take part in the backup, and the times the database keeps.

#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>

namespace zorvane {

// Folders never backed up: the Windows system folders, and on Linux the system trees,
// lost+found and the desktop trash. The folder chooser asks the same.
bool IsSystemFolder(std::string_view path);

enum class EntryKind { Skip, File, Folder };

// The kind of a directory entry as the scan treats it (`parentFd` is its folder), with
// what the scan keeps of it in `info` (one statx call: the scan makes one per file).
// Folders are never followed through symbolic links; a link to a file takes part as
// the file. Sockets, pipes and devices never take part (reading a pipe would hold
// the upload forever), nor do office owner files ("~$...") and LibreOffice lock files
// (".~lock.*#").
EntryKind KindOfEntry(int parentFd, const char* name, struct statx& info);

// OLE automation date of a time in local time, whole seconds: days since
// 30 December 1899 with the time of day as the fraction. 0 when it can't be converted.
double OleDateOf(time_t time);

// The creation time where the file system keeps one, else the last-write time.
double CreateTimeOf(const struct statx& info);
double ModifyTimeOf(const struct statx& info);

}  // namespace zorvane
