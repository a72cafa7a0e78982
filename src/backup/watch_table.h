#pragma once

// Which folder of which watched tree each inotify watch stands for. Trees may overlap
// (a folder inside another watched tree, or one folder under two spellings), and the
// kernel gives one watch per folder, so a watch can serve several trees: it may be
// given back only when no tree uses it any more.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace zorvane {

class WatchTable {
public:
    struct Place {
        int tree = 0;
        std::string folder;  // relative to the tree's folder; empty for the folder itself
    };

    void Add(int tree, const std::string& folder, int wd);
    bool Has(int tree, const std::string& folder) const;
    bool Uses(int wd) const { return places_.contains(wd); }
    bool Serves(int wd, int tree) const;
    // A copy: callers change the table while they act on each place.
    std::vector<Place> PlacesOf(int wd) const;

    // The folder and everything under it now live at `to`; whatever was at `to` is
    // replaced. The watches that lost a place.
    std::vector<int> Rename(int tree, const std::string& from, const std::string& to);
    // Drops the folder and everything under it; the watches that lost a place.
    std::vector<int> RemoveFolder(int tree, const std::string& folder);
    std::vector<int> RemoveTree(int tree) { return RemoveFolder(tree, ""); }
    // The kernel dropped the watch.
    void Forget(int wd);

private:
    // The tree's folders at or under `folder` with their watches.
    std::vector<std::pair<std::string, int>> Under(int tree, const std::string& folder) const;
    void Unplace(int tree, const std::string& folder, int wd);

    std::unordered_map<int, std::vector<Place>> places_;
    std::unordered_map<int, std::map<std::string, int>> folders_;  // per tree
};

}  // namespace zorvane
