#include "ui/update/transfer_strip.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/skin/colors.h"

namespace zorvane::ui {
namespace {

constexpr int kPackets = 8;

void DrawCloud(QPainter& painter, QPointF centre) {
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(centre + QPointF(-26, 4), 18, 14);
    cloud.addEllipse(centre + QPointF(-4, -8), 22, 20);
    cloud.addEllipse(centre + QPointF(20, 2), 18, 16);
    cloud.addRoundedRect(QRectF(centre + QPointF(-40, 2), QSizeF(78, 18)), 9, 9);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent.lighter(160));
    painter.drawPath(cloud.simplified());
}

// The box seen from above one corner, as on the program's mark.
void DrawBox(QPainter& painter, QPointF centre, bool lit) {
    const qreal w = 34, h = 14, d = 30;
    const QPointF top = centre + QPointF(0, -h - d / 2), left = centre + QPointF(-w, -d / 2),
                  right = centre + QPointF(w, -d / 2), mid = centre + QPointF(0, h - d / 2),
                  bottomLeft = left + QPointF(0, d), bottomRight = right + QPointF(0, d),
                  bottom = mid + QPointF(0, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent.lighter(125));
    painter.drawPolygon(QPolygonF({top, right, mid, left}));
    painter.setBrush(kAccent);
    painter.drawPolygon(QPolygonF({left, mid, bottom, bottomLeft}));
    painter.setBrush(kAccentDark);
    painter.drawPolygon(QPolygonF({mid, right, bottomRight, bottom}));
    painter.setBrush(lit ? QColor(120, 230, 140) : QColor(70, 150, 90));
    painter.drawEllipse(mid + QPointF(w * 0.45, d * 0.45), 3, 3);
}

void DrawFrame(QPainter& painter, int frame) {
    const qreal h = kTransferFrameSize.height();
    DrawCloud(painter, QPointF(62, h / 2));
    DrawBox(painter, QPointF(298, h / 2 + 8), frame % 2 == 0);
    // A row of packets; every fourth one is bright, and the bright ones move one place
    // toward the box per frame.
    for (int i = 0; i < kPackets; ++i) {
        const bool bright = (i - frame) % kTransferFrames == 0;
        const QRectF packet(118 + i * 16, h / 2 - 5 + (i % 2 == 0 ? -3 : 3), 10, 10);
        painter.setBrush(bright ? kAccent : QColor(196, 216, 236));
        painter.drawRoundedRect(packet, 2, 2);
    }
}

}  // namespace

QPixmap TransferStrip() {
    QPixmap strip(kTransferFrameSize.width() * kTransferFrames, kTransferFrameSize.height());
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int frame = 0; frame < kTransferFrames; ++frame) {
        painter.save();
        painter.translate(frame * kTransferFrameSize.width(), 0);
        DrawFrame(painter, frame);
        painter.restore();
    }
    return strip;
}

}  // namespace zorvane::ui
