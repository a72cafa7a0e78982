#include "ui/settings/power_confirm_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/skin/colors.h"
#include "ui/skin/hover_button.h"
#include "ui/text.h"

namespace zorvane::ui {

PowerConfirmBox::PowerConfirmBox(BoxPower power, QWidget* parent)
    : SkinnedWindow(QSize(520, 330), Qt::white, parent) {
    const zorvane::PowerConfirmation& texts = ConfirmationFor(power);
    setObjectName(QStringLiteral("powerConfirmation"));
    setWindowTitle(Q(texts.title));
    setWindowModality(Qt::ApplicationModal);

    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(28, 20, 28, 20);
    auto* title = new QLabel(Q(texts.title), body());
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: #333333;"));
    layout->addWidget(title);

    auto* text = new QLabel(Q(texts.body), body());
    QFont bodyFont = text->font();
    bodyFont.setPixelSize(18);
    text->setFont(bodyFont);
    text->setWordWrap(true);
    text->setAccessibleName(QStringLiteral("说明"));
    text->setStyleSheet(QStringLiteral("color: #555555;"));
    layout->addWidget(text, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* confirm = new HoverButton(Q(texts.confirm), ButtonLook::Primary, body());
    auto* cancel = new HoverButton(Q(kPowerCancel), ButtonLook::Secondary, body());
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    cancel->setFocus();
    centre();
}

}  // namespace zorvane::ui
