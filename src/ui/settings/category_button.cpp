#include "ui/settings/category_button.h"

#include <QPainter>

#include "ui/skin/colors.h"

namespace zorvane::ui {

CategoryButton::CategoryButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAccessibleName(text);
    setCheckable(true);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    QFont shown = font();
    shown.setPixelSize(18);
    setFont(shown);
}

void CategoryButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QPushButton::enterEvent(event);
}

void CategoryButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QPushButton::leaveEvent(event);
}

void CategoryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool chosen = isChecked();
    painter.fillRect(rect(), chosen     ? QColor(Qt::white)
                             : hovered_ ? QColor(232, 232, 232)
                                        : kMainBackground);
    if (chosen) painter.fillRect(QRect(0, 0, 4, height()), kAccent);
    painter.setPen(chosen ? kAccent : kTextDark);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace zorvane::ui
