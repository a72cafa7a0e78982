#pragma once

// The menu under the header's "菜单" button.

#include <QMenu>

namespace zorvane::ui {

class DropDownMenu : public QMenu {
    Q_OBJECT
public:
    explicit DropDownMenu(QWidget* parent = nullptr);

signals:
    void logoutChosen();
    void feedbackChosen();
    void aboutChosen();
    void friendsChosen();
    void exitChosen();
};

}  // namespace zorvane::ui
