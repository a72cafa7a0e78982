#include "ui/settings/local_cache_page.h"

#include <QSpinBox>

#include "app/settings_actions.h"
#include "ui/skin/hover_button.h"
#include "ui/ui_thread.h"

namespace zorvane::ui {
namespace {

constexpr int kLeft = 30;
constexpr int kButtonFromRight = 200;

}  // namespace

LocalCachePage::LocalCachePage(const AppState& app, std::function<bool()> clearThroughEngine,
                               QWidget* parent)
    : ConfigPage(parent),
      app_(app),
      clearThroughEngine_(std::move(clearThroughEngine)),
      clearCache_(new HoverButton(QStringLiteral("清除本地缓存"), ButtonLook::Secondary, this)),
      clearRecords_(new HoverButton(QStringLiteral("清除备份记录"), ButtonLook::Secondary, this)) {
    setObjectName(QStringLiteral("localCachePage"));

    addText(QStringLiteral("本地缓存大小"), TextRole::Title, kLeft, 24);
    addText(QStringLiteral("本地缓存用于保存最近浏览过的vu文件，可以加快访问vu的速度"),
            TextRole::Description, kLeft, 58);
    auto* size = new QSpinBox(this);
    size->setRange(1, 100);
    size->setValue(1);
    size->setEnabled(false);
    size->setAccessibleName(QStringLiteral("本地缓存大小"));
    size->setGeometry(0, 28, 70, 28);
    anchorRight(size, kButtonFromRight);
    QLabel* unit = addText(QStringLiteral("G"), TextRole::Description, 0, 30);
    anchorRight(unit, kButtonFromRight - 78);

    addSeparator(kLeft, 96);
    addText(QStringLiteral("删除本地缓存文件，下次浏览时所有图片将从vu读取"), TextRole::Description,
            kLeft, 138);
    clearCache_->setGeometry(0, 132, 150, 34);
    anchorRight(clearCache_, kButtonFromRight);
    connect(clearCache_, &QPushButton::clicked, this, &LocalCachePage::clearCache);

    addSeparator(kLeft, 182);
    addText(QStringLiteral("再次备份时已选择的所有文件将重新备份"), TextRole::Description, kLeft,
            224);
    clearRecords_->setGeometry(0, 218, 150, 34);
    anchorRight(clearRecords_, kButtonFromRight);
    connect(clearRecords_, &QPushButton::clicked, this, &LocalCachePage::clearRecords);
}

void LocalCachePage::clearCache() {
    clearCache_->setEnabled(false);
    workers_.run([this, app = app_](std::stop_token) {
        ClearLocalCache(app);
        OnUiThread(this, [this] { clearCache_->setEnabled(true); });
    });
}

void LocalCachePage::clearRecords() {
    if (clearThroughEngine_ && clearThroughEngine_()) return;
    clearRecords_->setEnabled(false);
    workers_.run([this, app = app_](std::stop_token) {
        ClearBackupRecords(app);
        OnUiThread(this, [this] { clearRecords_->setEnabled(true); });
    });
}

}  // namespace zorvane::ui
