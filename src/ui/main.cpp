// throwaway: shows the login dialog for the end-to-end harness (not committed)
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include "app/app_state.h"
#include "foundation/settings_file.h"
#include "foundation/xdg.h"
#include "ui/app/look.h"
#include "ui/login/login_dialog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    zorvane::ui::ApplyLook(app);
    zorvane::Settings settings = zorvane::LoadSettingsFile(zorvane::SettingsFilePath());
    zorvane::AppState state;
    state.dataFolder = zorvane::XdgDataHome() + "/zorvane";
    std::filesystem::create_directories(state.dataFolder);
    state.localAddress = std::getenv("ZV_LOCAL_ADDRESS") ? std::getenv("ZV_LOCAL_ADDRESS") : "";
    auto* login = new zorvane::ui::LoginDialog(state, settings);
    QDialog main; main.setWindowTitle("泽瓦管家"); main.resize(600, 400);
    auto* l = new QVBoxLayout(&main);
    auto* menu = new QPushButton; menu->setAccessibleName("菜单"); l->addWidget(menu);
    auto* page = new QWidget; page->setAccessibleName("备份页"); page->setMinimumSize(50,50); l->addWidget(page);
    QObject::connect(login, &QDialog::finished, [&](int r) { if (r) main.show(); else app.exit(0); });
    login->start();
    return app.exec();
}
