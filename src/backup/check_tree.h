#pragma once

// The folder choosers' tree of three-state check boxes: checking a folder checks every
// folder below it that is loaded, and each folder above shows whether all, some or none of
// what it holds is checked. Children are loaded on demand; a stored selection is restored
// into the tree as the folders on the way to it are loaded, one level at a time.
//
//   restore(paths) ──> waitingOn(): folders to list ──> setChildren ──> waitingOn() ...
//                                                                       │ empty
//                                                     every found path checked, rest dropped

#include <cstddef>
#include <string>
#include <vector>

namespace zorvane {

enum class CheckState { None = 0, Unchecked = 1, Partly = 2, Checked = 3 };

// A folder as its listing gives it.
struct FolderNode {
    std::string name;   // as on disk (or on the box)
    std::string shown;  // as the tree shows it
    bool mayHaveChildren = false;
};

class CheckTree {
public:
    using Id = int;
    static constexpr Id kNoNode = -1;

    // A top-level folder; `path` ends with "/" and the children's paths extend it.
    Id addRoot(const std::string& path, const FolderNode& node);
    // The loaded children of `id`, once: a later call for a loaded node does nothing. Under
    // a checked folder they start checked. With none, the node has no children any more.
    void setChildren(Id id, const std::vector<FolderNode>& children);

    // Sets the state and carries it down to every loaded descendant and up through the
    // ancestors. The ids whose state changed, `id` among them.
    std::vector<Id> setState(Id id, CheckState state);
    // Checked becomes unchecked, anything else checked.
    std::vector<Id> toggle(Id id);

    // The folders to check once found, on top of what is checked already.
    void restore(const std::vector<std::string>& paths);
    // The unloaded folders the restore waits on: list each and hand its children over.
    std::vector<Id> waitingOn() const;
    bool restoring() const { return !wanted_.empty(); }

    // The paths of the folders checked at the top of their branch, depth first; a path
    // that lies under another one taken (the same folder reached from two roots) is left
    // out.
    std::vector<std::string> checkedPaths() const;

    std::size_t size() const { return nodes_.size(); }
    const std::vector<Id>& roots() const { return roots_; }
    const std::vector<Id>& children(Id id) const { return nodes_[id].children; }
    Id parent(Id id) const { return nodes_[id].parent; }
    int row(Id id) const { return nodes_[id].row; }
    const std::string& path(Id id) const { return nodes_[id].path; }
    const std::string& shown(Id id) const { return nodes_[id].shown; }
    CheckState state(Id id) const { return nodes_[id].state; }
    bool loaded(Id id) const { return nodes_[id].loaded; }
    // Loaded: whether it has children; not yet: whether its listing may find some.
    bool hasChildren(Id id) const;

private:
    struct Node {
        std::string path;
        std::string shown;
        Id parent = kNoNode;
        int row = 0;
        CheckState state = CheckState::Unchecked;
        bool mayHaveChildren = false;
        bool loaded = false;
        std::vector<Id> children;
    };

    Id add(Id parent, std::string path, const FolderNode& node);
    void setOwn(Id id, CheckState state, std::vector<Id>& changed);
    void carryDown(Id id, CheckState state, std::vector<Id>& changed);
    void carryUp(Id id, CheckState state, std::vector<Id>& changed);
    const std::vector<Id>& siblings(Id id) const;
    // Checks the wanted paths that are loaded, drops those that can't be found.
    void resolve();
    // The node on the way to `path` as far as the tree is loaded (kNoNode: not in the tree).
    Id deepestOn(const std::string& path) const;

    std::vector<Node> nodes_;
    std::vector<Id> roots_;
    std::vector<std::string> wanted_;
};

}  // namespace zorvane
