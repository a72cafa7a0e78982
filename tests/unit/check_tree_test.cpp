#include "backup/check_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/backup_folders.h"
#include "app/preferences_store.h"
#include "foundation/settings_file.h"
#include "temp_folder.h"

namespace zorvane {
namespace {

constexpr CheckState kOff = CheckState::Unchecked;
constexpr CheckState kPart = CheckState::Partly;
constexpr CheckState kOn = CheckState::Checked;

std::vector<FolderNode> Folders(const std::vector<std::string>& names) {
    std::vector<FolderNode> nodes;
    for (const std::string& name : names) nodes.push_back({name, name, true});
    return nodes;
}

// /r/ holding a (a1, a2), b and c, all loaded; b and c have no children.
struct Tree {
    Tree() {
        ids["/r/"] = tree.addRoot("/r/", {"/r", "/r", true});
        tree.setChildren(ids["/r/"], Folders({"a", "b", "c"}));
        for (const CheckTree::Id child : tree.children(ids["/r/"])) ids[tree.path(child)] = child;
        tree.setChildren(ids["/r/a/"], Folders({"a1", "a2"}));
        for (const CheckTree::Id child : tree.children(ids["/r/a/"])) ids[tree.path(child)] = child;
        tree.setChildren(ids["/r/b/"], {});
        tree.setChildren(ids["/r/c/"], {});
    }
    CheckTree tree;
    std::map<std::string, CheckTree::Id> ids;
};

TEST(CheckTree, ClicksCarryTheirStateDownAndUp) {
    struct Case {
        const char* story;
        std::vector<std::string> toggled;  // in order
        std::map<std::string, CheckState> states;
        std::vector<std::string> checked;
    };
    const std::vector<Case> cases = {
        {"checking a parent checks its children",
         {"/r/a/"},
         {{"/r/", kPart}, {"/r/a/", kOn}, {"/r/a/a1/", kOn}, {"/r/a/a2/", kOn}, {"/r/b/", kOff}},
         {"/r/a/"}},
        {"unchecking one child leaves the parents partly checked",
         {"/r/a/", "/r/a/a1/"},
         {{"/r/", kPart}, {"/r/a/", kPart}, {"/r/a/a1/", kOff}, {"/r/a/a2/", kOn}},
         {"/r/a/a2/"}},
        {"checking the last unchecked child checks the parent",
         {"/r/a/a1/", "/r/a/a2/"},
         {{"/r/", kPart}, {"/r/a/", kOn}},
         {"/r/a/"}},
        {"the rule repeats up to the root",
         {"/r/a/a1/", "/r/a/a2/", "/r/b/", "/r/c/"},
         {{"/r/", kOn}, {"/r/a/", kOn}},
         {"/r/"}},
        {"unchecking below a checked root",
         {"/r/", "/r/a/a1/"},
         {{"/r/", kPart}, {"/r/a/", kPart}, {"/r/b/", kOn}, {"/r/c/", kOn}},
         {"/r/a/a2/", "/r/b/", "/r/c/"}},
        {"unchecking every child unchecks the parents",
         {"/r/a/a1/", "/r/a/a1/"},
         {{"/r/", kOff}, {"/r/a/", kOff}, {"/r/a/a1/", kOff}},
         {}},
        {"a partly checked folder becomes checked",
         {"/r/a/a1/", "/r/a/"},
         {{"/r/a/", kOn}, {"/r/a/a2/", kOn}},
         {"/r/a/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        Tree t;
        for (const std::string& path : c.toggled) t.tree.toggle(t.ids.at(path));
        for (const auto& [path, state] : c.states)
            EXPECT_EQ(t.tree.state(t.ids.at(path)), state) << path;
        EXPECT_EQ(t.tree.checkedPaths(), c.checked);
    }
}

TEST(CheckTree, ChildrenLoadedLaterFollowTheirParent) {
    CheckTree tree;
    const CheckTree::Id root = tree.addRoot("/r/", {"/r", "/r", true});
    EXPECT_TRUE(tree.hasChildren(root));
    tree.toggle(root);
    tree.setChildren(root, Folders({"x", "y"}));
    for (const CheckTree::Id child : tree.children(root)) EXPECT_EQ(tree.state(child), kOn);
    EXPECT_EQ(tree.checkedPaths(), std::vector<std::string>{"/r/"});

    // A folder whose only subfolders are hidden: its expand button goes on loading.
    const CheckTree::Id x = tree.children(root)[0];
    EXPECT_TRUE(tree.hasChildren(x));
    tree.setChildren(x, {});
    EXPECT_FALSE(tree.hasChildren(x));
    // Loaded once: a second listing changes nothing.
    tree.setChildren(root, Folders({"z"}));
    EXPECT_EQ(tree.children(root).size(), 2u);
}

TEST(CheckTree, StoredSelectionIsRestoredAsItsFoldersLoad) {
    CheckTree tree;
    const CheckTree::Id home = tree.addRoot("/home/me/", {"/home/me", "/home/me", true});
    const CheckTree::Id top = tree.addRoot("/", {"/", "/", true});
    tree.restore({"/home/me/docs/2013/", "/home/me/gone/", "/srv/data/", "/elsewhere/x/"});
    // Home comes first: its branch is the one searched for the home's folders.
    EXPECT_EQ(tree.waitingOn(), (std::vector<CheckTree::Id>{home, top}));

    tree.setChildren(home, Folders({"docs", "music"}));
    const CheckTree::Id docs = tree.children(home)[0];
    EXPECT_EQ(tree.waitingOn(), (std::vector<CheckTree::Id>{docs, top}));
    tree.setChildren(docs, Folders({"2012", "2013"}));
    tree.setChildren(top, Folders({"srv", "home"}));
    const CheckTree::Id srv = tree.children(top)[0];
    EXPECT_EQ(tree.waitingOn(), std::vector<CheckTree::Id>{srv});
    EXPECT_TRUE(tree.restoring());
    // A folder that can't be listed any more: what was wanted below it is not found.
    tree.setChildren(srv, {});
    EXPECT_FALSE(tree.restoring());

    EXPECT_EQ(tree.state(tree.children(docs)[1]), kOn);
    EXPECT_EQ(tree.state(docs), kPart);
    EXPECT_EQ(tree.state(home), kPart);
    EXPECT_EQ(tree.checkedPaths(), std::vector<std::string>{"/home/me/docs/2013/"});
}

TEST(CheckTree, OneFolderReachedFromTwoRootsIsChosenOnce) {
    CheckTree tree;
    const CheckTree::Id home = tree.addRoot("/home/me/", {"/home/me", "/home/me", true});
    const CheckTree::Id top = tree.addRoot("/", {"/", "/", true});
    tree.setChildren(top, Folders({"home", "srv"}));
    tree.toggle(home);
    tree.toggle(tree.children(top)[0]);
    EXPECT_EQ(tree.checkedPaths(), std::vector<std::string>{"/home/"});
}

// What the chooser's OK hands on: the folders checked at the top of their branch become
// the account's list, and the difference goes to the engine.
TEST(CheckTree, ConfirmedChoiceGivesTheFoldersAddedAndRemoved) {
    testing::TempFolder folder;
    Settings settings;
    PreferencesStore store(folder / "config.db", settings);
    BackupFolders folders(store);
    std::string entry;
    for (const char* name : {"a1", "b"}) {
        std::filesystem::create_directories(folder / ("r/a/" + std::string(name)));
        std::filesystem::create_directories(folder / ("r/" + std::string(name)));
    }
    ASSERT_EQ(folders.add("ann", folder / "r/a/a1", entry), FolderEdit::Done);
    ASSERT_EQ(folders.add("ann", folder / "r/b", entry), FolderEdit::Done);
    ASSERT_EQ(folders.add("bob", folder / "r/b", entry), FolderEdit::Done);

    const std::string r = folder.path() + "/r/";
    CheckTree tree;
    const CheckTree::Id root = tree.addRoot(r, {"r", "r", true});
    tree.restore(folders.forUser("ANN"));
    tree.setChildren(root, Folders({"a", "b", "c"}));
    tree.setChildren(tree.children(root)[0], Folders({"a1", "a2"}));
    EXPECT_FALSE(tree.restoring());
    EXPECT_EQ(tree.checkedPaths(), (std::vector<std::string>{r + "a/a1/", r + "b/"}));

    // Unchanged: both sets empty, the list as it was.
    FolderChoice same = folders.choose("ann", tree.checkedPaths());
    EXPECT_TRUE(same.added.empty());
    EXPECT_TRUE(same.removed.empty());

    tree.toggle(tree.children(root)[1]);                    // b off
    tree.toggle(tree.children(tree.children(root)[0])[1]);  // a2 on: a is checked
    FolderChoice choice = folders.choose("ann", tree.checkedPaths());
    EXPECT_EQ(choice.added, (std::set<std::string>{r + "a/"}));
    EXPECT_EQ(choice.removed, (std::set<std::string>{r + "a/a1/", r + "b/"}));
    EXPECT_EQ(folders.forUser("ann"), std::vector<std::string>{r + "a/"});
    EXPECT_EQ(folders.forUser("bob"), std::vector<std::string>{r + "b/"});
}

}  // namespace
}  // namespace zorvane
