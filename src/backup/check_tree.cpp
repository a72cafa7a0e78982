#include "backup/check_tree.h"

#include <algorithm>

namespace zorvane {

CheckTree::Id CheckTree::add(Id parent, std::string path, const FolderNode& node) {
    const Id id = static_cast<Id>(nodes_.size());
    Node added;
    added.path = std::move(path);
    added.shown = node.shown.empty() ? node.name : node.shown;
    added.parent = parent;
    added.mayHaveChildren = node.mayHaveChildren;
    nodes_.push_back(std::move(added));
    // Only now: the push may have moved the parent's row.
    std::vector<Id>& row = parent == kNoNode ? roots_ : nodes_[parent].children;
    nodes_[id].row = static_cast<int>(row.size());
    row.push_back(id);
    return id;
}

CheckTree::Id CheckTree::addRoot(const std::string& path, const FolderNode& node) {
    const Id id = add(kNoNode, path, node);
    resolve();
    return id;
}

void CheckTree::setChildren(Id id, const std::vector<FolderNode>& children) {
    if (nodes_[id].loaded) return;
    nodes_[id].loaded = true;
    nodes_[id].children.reserve(children.size());
    const CheckState start =
        nodes_[id].state == CheckState::Checked ? CheckState::Checked : CheckState::Unchecked;
    for (const FolderNode& child : children) {
        const Id added = add(id, nodes_[id].path + child.name + "/", child);
        nodes_[added].state = start;
    }
    resolve();
}

bool CheckTree::hasChildren(Id id) const {
    return nodes_[id].loaded ? !nodes_[id].children.empty() : nodes_[id].mayHaveChildren;
}

void CheckTree::setOwn(Id id, CheckState state, std::vector<Id>& changed) {
    if (nodes_[id].state == state) return;
    nodes_[id].state = state;
    changed.push_back(id);
}

std::vector<CheckTree::Id> CheckTree::setState(Id id, CheckState state) {
    std::vector<Id> changed;
    setOwn(id, state, changed);
    carryDown(id, state, changed);
    carryUp(id, state, changed);
    return changed;
}

std::vector<CheckTree::Id> CheckTree::toggle(Id id) {
    return setState(
        id, nodes_[id].state == CheckState::Checked ? CheckState::Unchecked : CheckState::Checked);
}

void CheckTree::carryDown(Id id, CheckState state, std::vector<Id>& changed) {
    for (const Id child : nodes_[id].children) {
        setOwn(child, state, changed);
        carryDown(child, state, changed);
    }
}

const std::vector<CheckTree::Id>& CheckTree::siblings(Id id) const {
    const Id parent = nodes_[id].parent;
    return parent == kNoNode ? roots_ : nodes_[parent].children;
}

// A parent takes its children's state when they agree; otherwise it and every folder above
// it are partly checked.
void CheckTree::carryUp(Id id, CheckState state, std::vector<Id>& changed) {
    for (Id item = id; nodes_[item].parent != kNoNode; item = nodes_[item].parent) {
        const bool agree = std::all_of(siblings(item).begin(), siblings(item).end(), [&](Id s) {
            return nodes_[s].state == CheckState::None || nodes_[s].state == state;
        });
        if (!agree) {
            for (Id up = nodes_[item].parent; up != kNoNode; up = nodes_[up].parent)
                if (nodes_[up].state != CheckState::None) setOwn(up, CheckState::Partly, changed);
            return;
        }
        const Id parent = nodes_[item].parent;
        if (nodes_[parent].state != CheckState::None) setOwn(parent, state, changed);
    }
}

void CheckTree::restore(const std::vector<std::string>& paths) {
    wanted_.insert(wanted_.end(), paths.begin(), paths.end());
    resolve();
}

CheckTree::Id CheckTree::deepestOn(const std::string& path) const {
    const auto onTheWay = [&](Id id) { return path.starts_with(nodes_[id].path); };
    const auto root = std::find_if(roots_.begin(), roots_.end(), onTheWay);
    if (root == roots_.end()) return kNoNode;
    Id id = *root;
    while (nodes_[id].loaded && nodes_[id].path != path) {
        const std::vector<Id>& children = nodes_[id].children;
        const auto next = std::find_if(children.begin(), children.end(), onTheWay);
        if (next == children.end()) return kNoNode;
        id = *next;
    }
    return id;
}

void CheckTree::resolve() {
    std::vector<std::string> waiting;
    for (const std::string& path : wanted_) {
        const Id id = deepestOn(path);
        if (id == kNoNode) continue;
        if (nodes_[id].path == path)
            setState(id, CheckState::Checked);
        else
            waiting.push_back(path);
    }
    wanted_ = std::move(waiting);
}

std::vector<CheckTree::Id> CheckTree::waitingOn() const {
    std::vector<Id> ids;
    for (const std::string& path : wanted_) {
        const Id id = deepestOn(path);
        if (id != kNoNode && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return ids;
}

std::vector<std::string> CheckTree::checkedPaths() const {
    std::vector<std::string> paths;
    std::vector<Id> pending(roots_.rbegin(), roots_.rend());
    while (!pending.empty()) {
        const Id id = pending.back();
        pending.pop_back();
        if (nodes_[id].state == CheckState::Checked) {
            paths.push_back(nodes_[id].path);
            continue;
        }
        pending.insert(pending.end(), nodes_[id].children.rbegin(), nodes_[id].children.rend());
    }
    std::vector<std::string> tops;
    for (const std::string& path : paths) {
        const bool below = std::any_of(paths.begin(), paths.end(), [&](const std::string& other) {
            return other != path && path.starts_with(other);
        });
        if (!below && std::find(tops.begin(), tops.end(), path) == tops.end()) tops.push_back(path);
    }
    return tops;
}

}  // namespace zorvane
