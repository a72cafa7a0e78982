#include "ui/settings/cloud_page.h"

#include <QSpinBox>

namespace zorvane::ui {
namespace {

constexpr int kLeft = 30;
constexpr int kFieldFromRight = 200;

}  // namespace

CloudPage::CloudPage(QWidget* parent) : ConfigPage(parent) {
    setObjectName(QStringLiteral("cloudPage"));
    addText(QStringLiteral("泽瓦冲印照片保存时间"), TextRole::Title, kLeft, 24);
    addText(QStringLiteral("超过此时间，如需冲印请重新选择图片"), TextRole::Description, kLeft, 58);
    auto* days = new QSpinBox(this);
    days->setRange(90, 3650);
    days->setValue(90);
    days->setSingleStep(1);
    days->setAccessibleName(QStringLiteral("泽瓦冲印照片保存时间"));
    days->setGeometry(0, 28, 90, 28);
    anchorRight(days, kFieldFromRight);
    QLabel* unit = addText(QStringLiteral("天"), TextRole::Description, 0, 30);
    anchorRight(unit, kFieldFromRight - 98);
    addText(QStringLiteral("注：以上设置暂不开放给普通用户"), TextRole::Note, kLeft, 100);
}

}  // namespace zorvane::ui
