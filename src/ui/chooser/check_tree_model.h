#pragma once

// The check tree as Qt's views see it: one column, a check box per folder, children
// listed on the window's JobQueue when a folder is first expanded (or when the stored
// selection needs them) and inserted in one go when the listing is back, so a folder with
// tens of thousands of subfolders costs the UI thread a single insertion.

#include <QAbstractItemModel>
#include <QIcon>
#include <functional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "backup/check_tree.h"
#include "ui/chooser/job_queue.h"

namespace zorvane::ui {

class CheckTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // Lists the folders of `path` on the worker (`rootPath`: the top of its branch). 0, or
    // -1 when the folder could not be listed: it then shows no children.
    using Lister = std::function<int(const std::string& rootPath, const std::string& path,
                                     std::stop_token stop, std::vector<FolderNode>& out)>;

    struct Root {
        std::string path;  // ends with "/"
        FolderNode node;
        QIcon icon;
    };

    CheckTreeModel(JobQueue& jobs, Lister lister, QIcon folderIcon, QObject* parent = nullptr);

    void addRoots(const std::vector<Root>& roots);
    // Checks these folders as the listings on the way to them come back; restored() when
    // all are found or known to be missing.
    void restore(const std::vector<std::string>& paths);
    bool restoring() const { return tree_.restoring(); }
    std::vector<std::string> checkedPaths() const { return tree_.checkedPaths(); }
    // The node of `path`, once loaded; an invalid index otherwise.
    QModelIndex indexOf(const std::string& path) const;
    // A listing runs for this folder.
    bool listing(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void restored();
    // A folder the restore listed on the way to a stored one: worth showing open.
    void openedOnTheWay(const QModelIndex& index);
    // A listing came back, with or without children.
    void listed(const QModelIndex& index);

private:
    CheckTree::Id idOf(const QModelIndex& index) const;
    QModelIndex indexOf(CheckTree::Id id) const;
    void list(CheckTree::Id id);
    void insertChildren(CheckTree::Id id, int result, const std::vector<FolderNode>& children);
    void listWaiting();
    void announce(const std::vector<CheckTree::Id>& changed);
    void announceAll();
    std::string rootPathOf(CheckTree::Id id) const;

    JobQueue& jobs_;
    Lister lister_;
    QIcon folderIcon_;
    CheckTree tree_;
    std::vector<QIcon> rootIcons_;  // by root row
    std::set<CheckTree::Id> listing_;
    bool wasRestoring_ = false;
};

}  // namespace zorvane::ui
