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
    for (const char* driveItem :
         {"浏览泽瓦vu磁盘", "浏览永久存储目录", "浏览泽瓦vu回收站", "浏览我的备份"})
        item(driveItem, nullptr)->setEnabled(false);
    item("我的好友", &MainTray::friendsChosen)->setEnabled(false);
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

}  // namespace zorvane::ui
