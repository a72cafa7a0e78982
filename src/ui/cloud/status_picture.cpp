#include "ui/cloud/status_picture.h"

#include <QPainter>
#include <algorithm>

#include "ui/skin/artwork.h"
#include "ui/skin/colors.h"

namespace zorvane::ui {
namespace {

QPixmap SignOf(StatusSign sign, int size) {
    return sign == StatusSign::Warning ? WarningPicture(size) : NoticePicture(size);
}

QPixmap Drawn(const QString& text, StatusSign sign, QSize size, const QFont& base) {
    const qreal scale = 2;
    QPixmap picture(size * scale);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = base;
    font.setPixelSize(14);
    painter.setFont(font);
    const int signSize = 22;
    const int textWidth = painter.fontMetrics().horizontalAdvance(text);
    const int left = std::max(0, (size.width() - signSize - 8 - textWidth) / 2);
    painter.drawPixmap(QRect(left, (size.height() - signSize) / 2, signSize, signSize),
                       SignOf(sign, signSize * 2));
    painter.setPen(sign == StatusSign::Warning ? kMessageRed : kTextSoft);
    painter.drawText(
        QRect(left + signSize + 8, 0, size.width() - left - signSize - 8, size.height()),
        Qt::AlignLeft | Qt::AlignVCenter, text);
    return picture;
}

}  // namespace

StatusPicture::StatusPicture(const QString& text, StatusSign sign, QSize size, QWidget* parent)
    : QLabel(parent) {
    setAccessibleName(text);
    setPixmap(Drawn(text, sign, size, font()));
    resize(size);
    hide();
}

}  // namespace zorvane::ui
