#include "ui/skin/progress_strip.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ui/skin/colors.h"

namespace zorvane::ui {

ProgressStrip::ProgressStrip(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    setAccessibleName(QStringLiteral("进度"));
    setFixedSize(610, 10);
}

void ProgressStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    const qreal radius = area.height() / 2;
    QPainterPath track;
    track.addRoundedRect(area, radius, radius);
    painter.fillPath(track, QColor(222, 226, 231));
    const qreal share = qBound(0, value(), 100) / 100.0;
    if (share <= 0) return;
    QPainterPath done;
    done.addRoundedRect(QRectF(area.left(), area.top(),
                               std::max(area.height(), area.width() * share), area.height()),
                        radius, radius);
    QLinearGradient fill(area.topLeft(), area.topRight());
    fill.setColorAt(0, kAccent.lighter(125));
    fill.setColorAt(1, kAccent);
    painter.fillPath(done, fill);
}

}  // namespace zorvane::ui
