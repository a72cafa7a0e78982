#include "ui/chooser/folder_chooser_dialog.h"

#include <QApplication>
#include <QStyle>

#include "backup/local_folder_listing.h"
#include "backup/local_roots.h"
#include "ui/text.h"
#include "ui/ui_thread.h"

namespace zorvane::ui {
namespace {

QIcon RootIcon(RootKind kind) {
    switch (kind) {
        case RootKind::Home:
            return QApplication::style()->standardIcon(QStyle::SP_DirHomeIcon);
        case RootKind::Removable:
            return QApplication::style()->standardIcon(QStyle::SP_DriveFDIcon);
        case RootKind::Fixed:
            break;
    }
    return QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon);
}

// The root's path without its closing "/", as the tree shows it ("/" stays).
std::string RootName(const std::string& path) {
    return path.size() > 1 ? path.substr(0, path.size() - 1) : path;
}

}  // namespace

FolderChooserDialog::FolderChooserDialog(BackupFolders& folders, const AppState& app,
                                         FolderChoiceSink& sink, QWidget* parent)
    : CheckTreeWindow(
          QString::fromUtf8(kFolderChooserTitle),
          [home = app.homeFolder](const std::string& root, const std::string& path,
                                  std::stop_token stop, std::vector<FolderNode>& out) {
              return ListLocalFolders(path, {root, home}, stop, out);
          },
          parent),
      folders_(folders),
      user_(app.userName),
      sink_(sink) {
    setObjectName(QStringLiteral("folderChooser"));
    connect(&model(), &CheckTreeModel::restored, this, [this] { setLoading(false); });
    // The disks and the stored folders are read on the worker: a disk that spins up or a
    // busy database never holds the window.
    jobs().post([this, &folders, user = user_, home = app.homeFolder](std::stop_token stop) {
        struct Found {
            LocalRoot root;
            bool holdsFolder = false;
        };
        std::vector<Found> found;
        for (const LocalRoot& root : LocalRoots(home)) {
            if (stop.stop_requested()) return;
            found.push_back({root, HoldsFolder(root.path)});
        }
        OnUiThread(this, [this, found = std::move(found), chosen = folders.forUser(user)] {
            std::vector<CheckTreeModel::Root> roots;
            for (const Found& f : found) {
                const std::string name = RootName(f.root.path);
                roots.push_back({f.root.path, {name, name, f.holdsFolder}, RootIcon(f.root.kind)});
            }
            model().addRoots(roots);
            model().restore(chosen);
        });
    });
}

void FolderChooserDialog::confirm() {
    setLoading(true);
    jobs().post([this, &folders = folders_, user = user_,
                 chosen = model().checkedPaths()](std::stop_token) {
        FolderChoice choice = folders.choose(user, chosen);
        OnUiThread(this, [this, choice = std::move(choice)]() mutable {
            sink_.folderChoiceMade(std::move(choice));
            setLoading(false);
            accept();
        });
    });
}

}  // namespace zorvane::ui
