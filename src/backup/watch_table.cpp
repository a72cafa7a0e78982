#include "backup/watch_table.h"

#include <algorithm>

namespace zorvane {

void WatchTable::Add(int tree, const std::string& folder, int wd) {
    auto [slot, added] = folders_[tree].try_emplace(folder, wd);
    if (!added) {
        if (slot->second == wd) return;
        Unplace(tree, folder, slot->second);
        slot->second = wd;
    }
    places_[wd].push_back({tree, folder});
}

bool WatchTable::Has(int tree, const std::string& folder) const {
    const auto found = folders_.find(tree);
    return found != folders_.end() && found->second.contains(folder);
}

bool WatchTable::Serves(int wd, int tree) const {
    const auto found = places_.find(wd);
    return found != places_.end() &&
           std::any_of(found->second.begin(), found->second.end(),
                       [tree](const Place& place) { return place.tree == tree; });
}

std::vector<WatchTable::Place> WatchTable::PlacesOf(int wd) const {
    const auto found = places_.find(wd);
    return found == places_.end() ? std::vector<Place>{} : found->second;
}

std::vector<int> WatchTable::Rename(int tree, const std::string& from, const std::string& to) {
    const auto moving = Under(tree, from);
    std::vector<int> released = RemoveFolder(tree, to);
    RemoveFolder(tree, from);
    for (const auto& [folder, wd] : moving) Add(tree, to + folder.substr(from.size()), wd);
    return released;
}

std::vector<int> WatchTable::RemoveFolder(int tree, const std::string& folder) {
    std::vector<int> released;
    const auto found = folders_.find(tree);
    if (found == folders_.end()) return released;
    for (const auto& [path, wd] : Under(tree, folder)) {
        found->second.erase(path);
        Unplace(tree, path, wd);
        released.push_back(wd);
    }
    if (found->second.empty()) folders_.erase(found);
    return released;
}

void WatchTable::Forget(int wd) {
    const auto found = places_.find(wd);
    if (found == places_.end()) return;
    for (const Place& place : found->second) {
        auto tree = folders_.find(place.tree);
        tree->second.erase(place.folder);
        if (tree->second.empty()) folders_.erase(tree);
    }
    places_.erase(found);
}

std::vector<std::pair<std::string, int>> WatchTable::Under(int tree,
                                                           const std::string& folder) const {
    std::vector<std::pair<std::string, int>> out;
    const auto found = folders_.find(tree);
    if (found == folders_.end()) return out;
    const auto& folders = found->second;
    if (folder.empty()) return {folders.begin(), folders.end()};
    if (const auto self = folders.find(folder); self != folders.end()) out.push_back(*self);
    // Descendants sort together right after folder + "/".
    const std::string prefix = folder + "/";
    for (auto it = folders.lower_bound(prefix);
         it != folders.end() && it->first.starts_with(prefix); ++it) {
        out.push_back(*it);
    }
    return out;
}

void WatchTable::Unplace(int tree, const std::string& folder, int wd) {
    const auto found = places_.find(wd);
    if (found == places_.end()) return;
    std::erase_if(found->second,
                  [&](const Place& place) { return place.tree == tree && place.folder == folder; });
    if (found->second.empty()) places_.erase(found);
}

}  // namespace zorvane
