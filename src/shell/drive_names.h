#pragma once

// Which share of the box is offered as the drive, under which name, and how an existing
// mount is judged: the computed half of the drive mapping, free of any I/O.

#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"

namespace zorvane {

// The share's name; also the bookmark's label and the desktop link's name.
inline constexpr char kShareName[] = "泽瓦vu";

// The box's name on the local network: "vuvarodi-" and the serial's last four characters.
std::string BoxShareHost(std::string_view boxSerial);

// 10.x, 192.168.x and 172.16.x to 172.31.x, judged on the first two numbers of the text.
bool IsPrivateAddress(std::string_view address);

enum class ShareKind { LocalByName, LocalByAddress, WebDav };

// One way to reach the share: where, and the account that opens it.
struct DriveTarget {
    ShareKind kind = ShareKind::WebDav;
    std::string uri;  // escaped, ends with "/"
    std::string user;
    std::string password;  // never logged or shown
};

// The attempts in their order: a box on a private address that begins with "1" is
// reached through its file share, by name and then by address, with the plain password;
// any other through WebDAV with the password's cipher.
std::vector<DriveTarget> DriveAttempts(const Session& session);

// The name an existing mount of this box carries: the box's share host after a LAN
// login (port 9100), the serial through the relay (port 80), else the host.
std::string DriveMatchName(const Session& session);

enum class MountVerdict {
    Reuse,   // it is this box's
    Remove,  // an earlier mapping of ours to some other box
    Keep,    // the user's own, never touched
};

// `rootUri` of a mounted share, with the box's name and address as `DriveMatchName` and
// `boxHost` give them; compared without regard to case.
MountVerdict JudgeMount(std::string_view rootUri, std::string_view name, std::string_view address);

// The places on the drive that the tray opens.
enum class DriveFolder {
    Root,
    PermanentStorage,  // "永久存储"
    RecycleBin,        // "回收站"
    ThisPcsBackup,     // "vu备份/" and this PC's identity
};

// The URI of `folder` below the mount's root URI `mapping` (as kept in Disk_Map); each
// segment escaped. Empty while nothing is mapped.
std::string DriveFolderUri(std::string_view mapping, DriveFolder folder,
                           std::string_view machineId);

}  // namespace zorvane
