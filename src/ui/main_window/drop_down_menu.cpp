#include "ui/main_window/drop_down_menu.h"

#include "app/main_window_texts.h"
#include "ui/text.h"

namespace zorvane::ui {

DropDownMenu::DropDownMenu(QWidget* parent) : QMenu(parent) {
    setAccessibleName(QStringLiteral("菜单"));
    connect(addAction(QStringLiteral("登出")), &QAction::triggered, this,
            &DropDownMenu::logoutChosen);
    connect(addAction(QStringLiteral("意见反馈")), &QAction::triggered, this,
            &DropDownMenu::feedbackChosen);
    connect(addAction(Q(kAboutMenuText)), &QAction::triggered, this, &DropDownMenu::aboutChosen);
    connect(addAction(QStringLiteral("我的好友")), &QAction::triggered, this,
            &DropDownMenu::friendsChosen);
    connect(addAction(QStringLiteral("退出")), &QAction::triggered, this,
            &DropDownMenu::exitChosen);
}

}  // namespace zorvane::ui
