#include "ui/main_window/empty_page.h"

#include <QPainter>

#include "ui/skin/colors.h"

namespace zorvane::ui {

EmptyPage::EmptyPage(const QString& tabText, QWidget* parent) : QWidget(parent), tabText_(tabText) {
    setAccessibleName(tabText + QStringLiteral("页"));
}

void EmptyPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kMainBackground);
    painter.setPen(kPlaceholderGrey);
    QFont font = painter.font();
    font.setPixelSize(22);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, tabText_);
}

}  // namespace zorvane::ui
