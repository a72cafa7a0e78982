#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <optional>

#include "app/preferences_store.h"
#include "temp_folder.h"
#include "ui/chooser/folder_chooser_dialog.h"
#include "ui/text.h"
#include "widget_probe.h"

namespace zorvane::ui {
namespace {

class RecordedChoice : public FolderChoiceSink {
public:
    void folderChoiceMade(FolderChoice choice) override { made = std::move(choice); }
    std::optional<FolderChoice> made;
};

// The row under `parent` that shows `text`.
QModelIndex Row(const QAbstractItemModel& model, const QModelIndex& parent, const QString& text) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data().toString() == text) return index;
    }
    return {};
}

class FolderChooserTest : public ::testing::Test {
protected:
    FolderChooserTest() {
        home = std::filesystem::canonical(homeFolder.path()).string();
        app.homeFolder = home;
        app.userName = "ann";
        for (const char* folder : {"docs/a", "docs/b", "music", "pics", "gone/x"})
            std::filesystem::create_directories(home + "/" + folder);
    }

    // Opens the dialog and waits until the disks and the stored folders are in.
    void open() {
        dialog.emplace(folders, app, sink);
        dialog->show();
        view = Named<QTreeView>(&*dialog, QStringLiteral("文件夹"));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !dialog->loading(); }));
        homeRow = Row(*view->model(), {}, Q(home));
        ASSERT_TRUE(homeRow.isValid());
        EXPECT_EQ(homeRow.row(), 0);  // the home folder comes first
        if (!view->isExpanded(homeRow)) expand(homeRow);
    }

    // Opens `folder` with the keyboard and waits for its listing.
    QModelIndex expand(const QModelIndex& folder) {
        EXPECT_TRUE(folder.isValid());
        view->setCurrentIndex(folder);
        QTest::keyClick(view, Qt::Key_Right);
        EXPECT_TRUE(WaitUntil([&] { return view->model()->rowCount(folder) > 0; }));
        return folder;
    }

    QModelIndex child(const QModelIndex& parent, const char* name) {
        return Row(*view->model(), parent, QString::fromUtf8(name));
    }

    void tick(const QModelIndex& folder) {
        EXPECT_TRUE(folder.isValid());
        view->setCurrentIndex(folder);
        QTest::keyClick(view, Qt::Key_Space);
    }

    Qt::CheckState state(const QModelIndex& index) {
        return static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
    }

    void ok() {
        QTest::mouseClick(Named<QPushButton>(&*dialog, QStringLiteral("确定")), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return sink.made.has_value(); }));
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }

    testing::TempFolder homeFolder;
    testing::TempFolder data;
    std::string home;
    AppState app;
    Settings settings;
    PreferencesStore store{data / "config.db", settings};
    BackupFolders folders{store};
    RecordedChoice sink;
    std::optional<FolderChooserDialog> dialog;
    QTreeView* view = nullptr;
    QModelIndex homeRow;
};

TEST_F(FolderChooserTest, TickingTwoFoldersAndUntickingAStoredOneGivesTheChoice) {
    std::string entry;
    ASSERT_EQ(folders.add("ann", home + "/pics", entry), FolderEdit::Done);
    ASSERT_EQ(folders.add("bob", home + "/pics", entry), FolderEdit::Done);
    open();
    // The stored folder is ticked, its parent partly.
    const QModelIndex pics = child(homeRow, "pics");
    ASSERT_TRUE(pics.isValid());
    EXPECT_EQ(state(pics), Qt::Checked);
    EXPECT_EQ(state(homeRow), Qt::PartiallyChecked);
    EXPECT_TRUE(view->isExpanded(homeRow));

    const QModelIndex docs = expand(child(homeRow, "docs"));
    tick(child(docs, "a"));
    tick(child(homeRow, "music"));
    tick(pics);
    EXPECT_EQ(state(docs), Qt::PartiallyChecked);
    EXPECT_EQ(state(pics), Qt::Unchecked);
    ok();

    EXPECT_EQ(sink.made->added, (std::set<std::string>{home + "/docs/a/", home + "/music/"}));
    EXPECT_EQ(sink.made->removed, std::set<std::string>{home + "/pics/"});
    EXPECT_EQ(folders.forUser("ann"),
              (std::vector<std::string>{home + "/docs/a/", home + "/music/"}));
    EXPECT_EQ(folders.forUser("bob"), std::vector<std::string>{home + "/pics/"});
}

TEST_F(FolderChooserTest, CancellingAfterTickingChangesNothing) {
    open();
    tick(child(homeRow, "music"));
    QTest::mouseClick(Named<QPushButton>(&*dialog, QStringLiteral("取消")), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(sink.made.has_value());
    EXPECT_TRUE(folders.forUser("ann").empty());
}

// A folder deleted while the dialog is open lists nothing: its expand button goes, the
// tree stays usable, and a stored folder that is gone is not found and leaves the list.
TEST_F(FolderChooserTest, FolderGoneWhileOpenShowsNoChildren) {
    std::string entry;
    std::filesystem::create_directories(home + "/old");
    ASSERT_EQ(folders.add("ann", home + "/old", entry), FolderEdit::Done);
    std::filesystem::remove_all(home + "/old");
    open();
    const QModelIndex gone = child(homeRow, "gone");
    ASSERT_TRUE(view->model()->hasChildren(gone));
    std::filesystem::remove_all(home + "/gone");
    view->setCurrentIndex(gone);
    QTest::keyClick(view, Qt::Key_Right);
    ASSERT_TRUE(WaitUntil([&] { return !view->model()->hasChildren(gone); }));
    EXPECT_EQ(view->model()->rowCount(gone), 0);
    EXPECT_FALSE(child(homeRow, "old").isValid());

    tick(child(homeRow, "music"));
    ok();
    EXPECT_EQ(sink.made->added, std::set<std::string>{home + "/music/"});
    EXPECT_EQ(sink.made->removed, std::set<std::string>{home + "/old/"});
}

// Ten thousand subfolders arrive in one insertion, ticked as their parent is.
TEST_F(FolderChooserTest, HugeFolderOpensInOneInsertion) {
    const std::string big = home + "/music/big";
    for (int i = 0; i < 10000; ++i)
        std::filesystem::create_directories(big + "/" + std::to_string(i));
    std::filesystem::create_directories(home + "/music/small");
    open();
    const QModelIndex music = expand(child(homeRow, "music"));
    const QModelIndex bigRow = child(music, "big");
    tick(bigRow);
    QSignalSpy inserted(view->model(), &QAbstractItemModel::rowsInserted);
    expand(bigRow);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 9999);
    EXPECT_EQ(state(view->model()->index(9999, 0, bigRow)), Qt::Checked);
    ok();
    EXPECT_EQ(sink.made->added, std::set<std::string>{big + "/"});
}

}  // namespace
}  // namespace zorvane::ui
