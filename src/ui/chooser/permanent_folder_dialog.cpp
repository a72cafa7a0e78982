#include "ui/chooser/permanent_folder_dialog.h"

#include "ui/text.h"
#include "ui/ui_thread.h"

namespace zorvane::ui {
namespace {

BoxFolderAccess StoppedAccess(BoxFolderAccess access, std::stop_token stop) {
    access.box.stop = std::move(stop);
    return access;
}

}  // namespace

PermanentFolderDialog::PermanentFolderDialog(const BoxFolderAccess& access,
                                             PermanentChoiceSink& sink, QWidget* parent)
    : CheckTreeWindow(
          QString::fromUtf8(kPermanentChooserTitle),
          [access](const std::string&, const std::string& path, std::stop_token stop,
                   std::vector<FolderNode>& out) {
              std::set<std::string> names;
              if (ListShareFolders(StoppedAccess(access, stop), path, names) != 0) return -1;
              for (const std::string& name : names) out.push_back({name, name, true});
              return 0;
          },
          parent),
      sink_(sink) {
    setObjectName(QStringLiteral("permanentChooser"));
    setStatus(Q(kFetchingText));
    connect(&model(), &CheckTreeModel::restored, this, [this] { setLoading(false); });
    jobs().post([this, access](std::stop_token stop) {
        const BoxFolderAccess stopped = StoppedAccess(access, stop);
        std::set<std::string> share;
        PermanentFolderSet kept;
        const int result = ListShareFolders(stopped, "", share);
        if (result == 0) FetchPermanentFolders(stopped, kept);
        if (stop.stop_requested()) return;
        OnUiThread(this, [this, result, share = std::move(share), kept = std::move(kept)] {
            loaded(result, share, kept);
        });
    });
}

void PermanentFolderDialog::loaded(int result, const std::set<std::string>& share,
                                   const PermanentFolderSet& kept) {
    if (result != 0) {
        setStatus(Q(kFetchFailedText));
        setLoading(false);
        return;
    }
    setStatus({});
    before_ = kept;
    std::vector<CheckTreeModel::Root> roots;
    for (const std::string& name : share)
        roots.push_back({name + "/", {name, name, true}, QIcon()});
    model().addRoots(roots);
    model().restore({kept.begin(), kept.end()});
}

void PermanentFolderDialog::confirm() {
    const std::vector<std::string> checked = model().checkedPaths();
    sink_.permanentFoldersChosen(before_, {checked.begin(), checked.end()});
    accept();
}

}  // namespace zorvane::ui
