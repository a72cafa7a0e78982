#include "ui/update/transfer_animation.h"

#include <QPainter>

#include "ui/update/transfer_strip.h"

namespace zorvane::ui {
namespace {

constexpr int kFrameMs = 350;

}  // namespace

TransferAnimation::TransferAnimation(QWidget* parent) : QWidget(parent), strip_(TransferStrip()) {
    setFixedSize(kTransferFrameSize);
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % kTransferFrames;
        update();
    });
}

void TransferAnimation::start() {
    frame_ = 0;
    timer_.start();
    update();
}

void TransferAnimation::stop() {
    timer_.stop();
}

void TransferAnimation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect source(QPoint(frame_ * kTransferFrameSize.width(), 0), kTransferFrameSize);
    painter.drawPixmap(QPoint(0, 0), strip_, source);
}

}  // namespace zorvane::ui
