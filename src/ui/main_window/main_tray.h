#pragma once

// The main window's tray icon, its tip and its menu. The drive's folders and the friends
// page stay greyed until the box's drive is mapped.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <vector>

#include "shell/drive_names.h"

namespace zorvane::ui {

class MainTray : public QObject {
    Q_OBJECT
public:
    // `window` parents the menu and receives the icon's clicks.
    explicit MainTray(QWidget* window);

    void show() { icon_->show(); }
    void remove() { icon_->hide(); }
    void setTip(const QString& tip) { icon_->setToolTip(tip); }
    QMenu* menu() const { return menu_; }
    // The drive's folders and the friends page: usable only while the drive is mapped.
    void enableDriveItems(bool enabled);

signals:
    void openChosen();  // also the icon's double click
    void feedbackChosen();
    void friendsChosen();
    void driveFolderChosen(zorvane::DriveFolder folder);
    void aboutChosen();
    void logoutChosen();
    void exitChosen();

private:
    QSystemTrayIcon* icon_;
    QMenu* menu_;
    std::vector<QAction*> driveItems_;
};

}  // namespace zorvane::ui
