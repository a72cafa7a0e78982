#include "ui/chooser/check_tree_model.h"

#include <map>

#include "ui/text.h"
#include "ui/ui_thread.h"

namespace zorvane::ui {

CheckTreeModel::CheckTreeModel(JobQueue& jobs, Lister lister, QIcon folderIcon, QObject* parent)
    : QAbstractItemModel(parent),
      jobs_(jobs),
      lister_(std::move(lister)),
      folderIcon_(std::move(folderIcon)) {}

CheckTree::Id CheckTreeModel::idOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<CheckTree::Id>(index.internalId()) : CheckTree::kNoNode;
}

QModelIndex CheckTreeModel::indexOf(CheckTree::Id id) const {
    return id == CheckTree::kNoNode ? QModelIndex() : createIndex(tree_.row(id), 0, quintptr(id));
}

QModelIndex CheckTreeModel::indexOf(const std::string& path) const {
    for (CheckTree::Id id = 0; id < static_cast<CheckTree::Id>(tree_.size()); ++id)
        if (tree_.path(id) == path) return indexOf(id);
    return {};
}

bool CheckTreeModel::listing(const QModelIndex& index) const {
    return listing_.count(idOf(index)) > 0;
}

void CheckTreeModel::addRoots(const std::vector<Root>& roots) {
    if (roots.empty()) return;
    const int first = static_cast<int>(tree_.roots().size());
    beginInsertRows({}, first, first + static_cast<int>(roots.size()) - 1);
    for (const Root& root : roots) {
        tree_.addRoot(root.path, root.node);
        rootIcons_.push_back(root.icon);
    }
    endInsertRows();
}

void CheckTreeModel::restore(const std::vector<std::string>& paths) {
    tree_.restore(paths);
    wasRestoring_ = true;
    announceAll();
    listWaiting();
}

// Each folder the restore still waits on is listed once; when none is left, it is done.
void CheckTreeModel::listWaiting() {
    if (!wasRestoring_) return;
    if (!tree_.restoring()) {
        wasRestoring_ = false;
        emit restored();
        return;
    }
    for (const CheckTree::Id id : tree_.waitingOn()) list(id);
}

std::string CheckTreeModel::rootPathOf(CheckTree::Id id) const {
    while (tree_.parent(id) != CheckTree::kNoNode) id = tree_.parent(id);
    return tree_.path(id);
}

void CheckTreeModel::list(CheckTree::Id id) {
    if (tree_.loaded(id) || !listing_.insert(id).second) return;
    jobs_.post([this, id, lister = lister_, root = rootPathOf(id),
                path = tree_.path(id)](std::stop_token stop) {
        std::vector<FolderNode> children;
        const int result = lister(root, path, stop, children);
        if (stop.stop_requested()) return;
        OnUiThread(this, [this, id, result, children = std::move(children)] {
            insertChildren(id, result, children);
        });
    });
}

void CheckTreeModel::insertChildren(CheckTree::Id id, int result,
                                    const std::vector<FolderNode>& children) {
    listing_.erase(id);
    const bool forRestore = wasRestoring_;
    const QModelIndex parent = indexOf(id);
    if (result != 0 || children.empty()) {
        // The expand button goes: the view asks hasChildren again only on a new layout.
        emit layoutAboutToBeChanged({QPersistentModelIndex(parent)});
        tree_.setChildren(id, {});
        emit layoutChanged({QPersistentModelIndex(parent)});
    } else {
        beginInsertRows(parent, 0, static_cast<int>(children.size()) - 1);
        tree_.setChildren(id, children);
        endInsertRows();
        if (forRestore) {
            announceAll();
            emit openedOnTheWay(parent);
        }
    }
    emit listed(parent);
    listWaiting();
}

// A restore may have checked anything loaded.
void CheckTreeModel::announceAll() {
    std::vector<CheckTree::Id> all(tree_.size());
    for (CheckTree::Id id = 0; id < static_cast<CheckTree::Id>(all.size()); ++id) all[id] = id;
    announce(all);
}

// One dataChanged per parent, over the rows that changed below it.
void CheckTreeModel::announce(const std::vector<CheckTree::Id>& changed) {
    std::map<CheckTree::Id, std::pair<int, int>> spans;
    for (const CheckTree::Id id : changed) {
        const auto [span, added] =
            spans.try_emplace(tree_.parent(id), tree_.row(id), tree_.row(id));
        if (added) continue;
        span->second.first = std::min(span->second.first, tree_.row(id));
        span->second.second = std::max(span->second.second, tree_.row(id));
    }
    for (const auto& [parent, rows] : spans) {
        const QModelIndex above = indexOf(parent);
        emit dataChanged(index(rows.first, 0, above), index(rows.second, 0, above),
                         {Qt::CheckStateRole});
    }
}

QModelIndex CheckTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const CheckTree::Id above = idOf(parent);
    const std::vector<CheckTree::Id>& rows =
        above == CheckTree::kNoNode ? tree_.roots() : tree_.children(above);
    if (row >= static_cast<int>(rows.size())) return {};
    return createIndex(row, 0, quintptr(rows[row]));
}

QModelIndex CheckTreeModel::parent(const QModelIndex& child) const {
    return child.isValid() ? indexOf(tree_.parent(idOf(child))) : QModelIndex();
}

int CheckTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    const CheckTree::Id id = idOf(parent);
    return static_cast<int>(id == CheckTree::kNoNode ? tree_.roots().size()
                                                     : tree_.children(id).size());
}

int CheckTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool CheckTreeModel::hasChildren(const QModelIndex& parent) const {
    const CheckTree::Id id = idOf(parent);
    return id == CheckTree::kNoNode ? !tree_.roots().empty() : tree_.hasChildren(id);
}

bool CheckTreeModel::canFetchMore(const QModelIndex& parent) const {
    const CheckTree::Id id = idOf(parent);
    return id != CheckTree::kNoNode && !tree_.loaded(id) && !listing_.count(id);
}

void CheckTreeModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) list(idOf(parent));
}

QVariant CheckTreeModel::data(const QModelIndex& index, int role) const {
    const CheckTree::Id id = idOf(index);
    if (id == CheckTree::kNoNode) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return Q(tree_.shown(id));
        case Qt::ToolTipRole:
            return Q(tree_.path(id));
        case Qt::DecorationRole:
            return tree_.parent(id) == CheckTree::kNoNode ? rootIcons_[tree_.row(id)] : folderIcon_;
        case Qt::CheckStateRole:
            switch (tree_.state(id)) {
                case CheckState::None:
                    return {};
                case CheckState::Unchecked:
                    return Qt::Unchecked;
                case CheckState::Partly:
                    return Qt::PartiallyChecked;
                case CheckState::Checked:
                    return Qt::Checked;
            }
            return {};
        default:
            return {};
    }
}

bool CheckTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const CheckTree::Id id = idOf(index);
    if (role != Qt::CheckStateRole || id == CheckTree::kNoNode) return false;
    const auto wanted = static_cast<Qt::CheckState>(value.toInt());
    announce(
        tree_.setState(id, wanted == Qt::Checked ? CheckState::Checked : CheckState::Unchecked));
    return true;
}

Qt::ItemFlags CheckTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

}  // namespace zorvane::ui
