#include "ui/main_window/main_tray.h"

#include "app/main_window_texts.h"
#include "app/tray_tip.h"
#include "ui/skin/artwork.h"
#include "ui/text.h"

namespace zorvane::ui {

MainTray::MainTray(QWidget* window)
    : QObject(window), icon_(new QSystemTrayIcon(AppIcon(), this)), menu_(new QMenu(window)) {
    icon_->setToolTip(Q(kIdleTrayTip));
    const auto item = [this](const char* text, void (MainTray::*chosen)()) {
        QAction* action = menu_->addAction(Q(text));
        if (chosen) connect(action, &QAction::triggered, this, chosen);
        return action;
    };
    item("打开客户端(&O)", &MainTray::openChosen);
    menu_->addSeparator();
    const struct {
        const char* text;
        DriveFolder folder;
    } driveFolders[] = {
        {"浏览泽瓦vu磁盘", DriveFolder::Root},
        {"浏览永久存储目录", DriveFolder::PermanentStorage},
        {"浏览泽瓦vu回收站", DriveFolder::RecycleBin},
        {"浏览我的备份", DriveFolder::ThisPcsBackup},
    };
    for (const auto& driveFolder : driveFolders) {
        QAction* action = item(driveFolder.text, nullptr);
        connect(action, &QAction::triggered, this,
                [this, folder = driveFolder.folder] { emit driveFolderChosen(folder); });
        driveItems_.push_back(action);
    }
    driveItems_.push_back(item("我的好友", &MainTray::friendsChosen));
    enableDriveItems(false);
    menu_->addSeparator();
    item("意见反馈", &MainTray::feedbackChosen);
    item(kAboutMenuText, &MainTray::aboutChosen);
    menu_->addSeparator();
    item("登出", &MainTray::logoutChosen);
    item("退出", &MainTray::exitChosen);
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::DoubleClick) emit openChosen();
            });
}

void MainTray::enableDriveItems(bool enabled) {
    for (QAction* action : driveItems_) action->setEnabled(enabled);
}

}  // namespace zorvane::ui
