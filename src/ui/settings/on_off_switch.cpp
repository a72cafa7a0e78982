#include "ui/settings/on_off_switch.h"

#include "ui/skin/hover_button.h"

namespace zorvane::ui {
namespace {

constexpr QSize kButtonSize{96, 32};

}  // namespace

OnOffSwitch::OnOffSwitch(const QString& item, QWidget* parent)
    : QWidget(parent),
      on_(new HoverButton(QStringLiteral("已开启"), ButtonLook::Primary, this)),
      off_(new HoverButton(QStringLiteral("未开启"), ButtonLook::Secondary, this)) {
    setAccessibleName(item);
    setFixedSize(kButtonSize);
    on_->setGeometry(QRect(QPoint(0, 0), kButtonSize));
    off_->setGeometry(QRect(QPoint(0, 0), kButtonSize));
    connect(on_, &QPushButton::clicked, this, [this] { emit switchAsked(false); });
    connect(off_, &QPushButton::clicked, this, [this] { emit switchAsked(true); });
    showOn(false);
}

void OnOffSwitch::showOn(bool on) {
    on_->setVisible(on);
    off_->setVisible(!on);
}

void OnOffSwitch::showUnknown() {
    on_->show();
    off_->show();
}

bool OnOffSwitch::shownOn() const {
    return !on_->isHidden() && off_->isHidden();
}

}  // namespace zorvane::ui
