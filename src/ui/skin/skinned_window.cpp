#include "ui/skin/skinned_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

#include "ui/skin/compositing.h"

namespace zorvane::ui {
namespace {

constexpr int kShadow = 10;
constexpr qreal kCorner = 4.0;

}  // namespace

SkinnedWindow::SkinnedWindow(QSize bodySize, QColor background, QWidget* parent)
    : QDialog(parent),
      body_(new QWidget(this)),
      background_(background),
      margin_(DesktopComposites() ? kShadow : 0) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    if (margin_ > 0) setAttribute(Qt::WA_TranslucentBackground);
    body_->setFixedSize(bodySize);
    body_->move(margin_, margin_);
    resize(bodySize + QSize(2 * margin_, 2 * margin_));
}

void SkinnedWindow::setShadowShown(bool shown) {
    shadowShown_ = shown;
    body_->setMinimumSize(0, 0);
    body_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int m = shadowMargin();
    body_->setGeometry(rect().adjusted(m, m, -m, -m));
    update();
}

void SkinnedWindow::centre() {
    QScreen* screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect area = screen->availableGeometry();
    move(area.center() - rect().center());
}

void SkinnedWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (body_->minimumSize() == body_->maximumSize()) return;  // designed size: stays put
    const int m = shadowMargin();
    body_->setGeometry(rect().adjusted(m, m, -m, -m));
}

void SkinnedWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int m = shadowMargin();
    const QRectF inner = QRectF(rect()).adjusted(m, m, -m, -m);
    if (m > 0) {
        // Rings of falling opacity make the shadow soft without an offscreen blur.
        for (int i = 0; i < m; ++i) {
            QColor shade(0, 0, 0, 6 + (m - i) * (m - i) / 3);
            painter.setPen(Qt::NoPen);
            painter.setBrush(shade);
            const qreal grow = m - i;
            QPainterPath ring;
            ring.addRoundedRect(inner.adjusted(-grow, -grow + 1, grow, grow + 1), kCorner + grow,
                                kCorner + grow);
            QPainterPath hole;
            hole.addRoundedRect(inner.adjusted(-grow + 1, -grow + 2, grow - 1, grow),
                                kCorner + grow - 1, kCorner + grow - 1);
            painter.drawPath(ring.subtracted(hole));
        }
        QPainterPath face;
        face.addRoundedRect(inner, kCorner, kCorner);
        painter.fillPath(face, background_);
    } else {
        painter.fillRect(rect(), background_);
        painter.setPen(QColor(188, 188, 188));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

bool SkinnedWindow::inDragArea(QPoint windowPosition) const {
    const QPoint inBody = windowPosition - body_->pos();
    return body_->rect().contains(inBody) && (dragBand_ == 0 || inBody.y() < dragBand_);
}

void SkinnedWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !inDragArea(event->position().toPoint()) ||
        isMaximized()) {
        QDialog::mousePressEvent(event);
        return;
    }
    // The window manager moves the window where it can; elsewhere we follow the mouse.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void SkinnedWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void SkinnedWindow::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}

void SkinnedWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

}  // namespace zorvane::ui
