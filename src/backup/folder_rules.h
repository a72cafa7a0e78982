#pragma once

// Which local items take part in the backup, and the times the database keeps.

#include <sys/stat.h>

#include <string_view>

namespace zorvane {

// Folders never backed up: the Windows system folders, and on Linux the system trees,
// lost+found and the desktop trash. The folder chooser asks the same.
bool IsSystemFolder(std::string_view path);

enum class EntryKind { Skip, File, Folder };

// The kind of a directory entry as the scan treats it (`parentFd` is its folder).
// Folders are never followed through symbolic links; a link to a file takes part as
// the file. Sockets, pipes and devices never take part (reading a pipe would hold
// the upload forever), nor do office owner files ("~$...") and LibreOffice lock files
// (".~lock.*#").
EntryKind KindOfEntry(int parentFd, const char* name, struct stat& st);

// OLE automation date of a time in local time, whole seconds: days since
// 30 December 1899 with the time of day as the fraction. 0 when it can't be converted.
double OleDateOf(time_t time);

// The creation time where the file system keeps one, else the last-write time.
double CreateTimeOf(int parentFd, const char* name, const struct stat& st);

}  // namespace zorvane
