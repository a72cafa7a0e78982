#include "ui/backup/bar_strip.h"

#include <QPainter>
#include <QPainterPath>

namespace zorvane::ui {
namespace {

constexpr int kPictureWidth = 340;
constexpr int kCap = 10;
constexpr int kMiddleColumn = 11;
constexpr int kRightCap = 330;

void DrawBar(QPainter& painter, int top, QColor fill, QColor edge) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0.5, top + 3.5, kPictureWidth - 1, BarStrip::kHeight - 7), 6, 6);
    painter.fillPath(path, fill);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(path);
}

// The picture's three parts side by side over `width`, from the picture's row `top`.
void DrawParts(QPainter& painter, int width, int top) {
    const QPixmap& picture = BarStrip::Picture();
    const int height = BarStrip::kHeight;
    if (width <= 0) return;
    const int cap = std::min(kCap, width / 2);
    painter.drawPixmap(QRect(0, 0, cap, height), picture, QRect(0, top, cap, height));
    if (width > 2 * cap)
        painter.drawPixmap(QRect(cap, 0, width - 2 * cap, height), picture,
                           QRect(kMiddleColumn, top, 1, height));
    painter.drawPixmap(QRect(width - cap, 0, cap, height), picture,
                       QRect(kRightCap + kCap - cap, top, cap, height));
}

}  // namespace

BarStrip::BarStrip(const QString& name, QWidget* parent) : QProgressBar(parent) {
    setAccessibleName(name);
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setFormat(QStringLiteral("%p%"));
}

const QPixmap& BarStrip::Picture() {
    static const QPixmap picture = [] {
        QPixmap bar(kPictureWidth, 2 * kHeight);
        bar.fill(Qt::transparent);
        QPainter painter(&bar);
        painter.setRenderHint(QPainter::Antialiasing);
        DrawBar(painter, 0, QColor(232, 232, 232), QColor(210, 210, 210));
        DrawBar(painter, kHeight, QColor(70, 160, 230), QColor(50, 130, 200));
        return bar;
    }();
    return picture;
}

void BarStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawParts(painter, width(), 0);
    const int percent = std::clamp(value(), 0, 100);
    DrawParts(painter, width() * percent / 100, kHeight);
    painter.setPen(QColor(68, 68, 68));
    painter.drawText(rect(), Qt::AlignCenter, QString::number(percent) + QLatin1Char('%'));
}

}  // namespace zorvane::ui
