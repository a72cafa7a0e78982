#include "backup/folder_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvane {
namespace {

TEST(FolderRules, SystemFoldersAreThoseBelowTheWalksOwnFolder) {
    struct Case {
        std::string path;
        WalkOrigin origin;
        bool system;
    };
    const WalkOrigin root{"/", ""};
    const WalkOrigin rootWithHome{"/", "/var/home/me"};
    const std::vector<Case> cases = {
        // The system trees, walked from the root.
        {"/proc", root, true},
        {"/proc/1", root, true},
        {"/sys", root, true},
        {"/usr", root, true},
        {"/usr/share/doc", root, true},
        {"/var/lib", root, true},
        {"/var", root, true},
        {"/lib64", root, true},
        {"/etc", root, true},
        // Not a system tree, or one only by its name further down.
        {"/home/me", root, false},
        {"/home/me/var", root, false},
        {"/srv/proc", root, false},
        {"/usrdata", root, false},
        {"/", root, false},
        // Wherever it is, lost+found and the trash are never sent.
        {"/home/me/lost+found", root, true},
        {"/home/me/.local/share/Trash", {"/home/me/", ""}, true},
        {"/mnt/disk/lost+found", {"/mnt/disk/", ""}, true},
        {"/home/me/.local/share/Trash/files", {"/home/me/.local/share/", ""}, true},
        // A chosen folder's subfolders, whatever tree the chosen folder lies in.
        {"/var/home/me/x", {"/var/home/me/", ""}, false},
        {"/var/home/me/x/y", {"/var/home/me", ""}, false},
        {"/var/home/me", {"/var/home/me/", ""}, false},
        {"/var/lib/x", {"/var/lib/", ""}, false},
        {"/var/lib", {"/var/", ""}, false},
        {"/usr/local/src/app", {"/usr/local/src/", ""}, false},
        {"/lib/modules", {"/lib/", ""}, false},
        {"/home/me/.local/share/Trash/files", {"/home/me/.local/share/Trash/", ""}, false},
        {"/mnt/lost+found/x", {"/mnt/lost+found/", ""}, false},
        // From the root: the home and the way to it stay open, the rest of its tree not.
        {"/var", rootWithHome, false},
        {"/var/home", rootWithHome, false},
        {"/var/home/me", rootWithHome, false},
        {"/var/home/me/x", rootWithHome, false},
        {"/var/home/me/x/lost+found", rootWithHome, true},
        {"/var/home/other", rootWithHome, true},
        {"/var/home/meme", rootWithHome, true},
        {"/var/lib", rootWithHome, true},
        {"/var/home/me/x", root, true},
        {"/proc/1", {"/", "/"}, true},
        // A walk's folder that is not above the path is no help.
        {"/proc/1", {"/home/me/", ""}, true},
        // Windows system folders, by name anywhere.
        {"C:\\Windows", root, true},
        {"D:\\Program Files (x86)\\tool", root, true},
        {"C:\\$Recycle.Bin", root, true},
        {"C:\\Users\\me\\windows", root, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSystemFolder(c.path, c.origin), c.system)
            << c.path << " walked from " << c.origin.folder << " (home " << c.origin.home << ")";
    }
}

}  // namespace
}  // namespace zorvane
