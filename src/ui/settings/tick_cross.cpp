#include "ui/settings/tick_cross.h"

#include <QPainter>

#include "ui/skin/colors.h"

namespace zorvane::ui {
namespace {

constexpr int kMark = 18;
constexpr int kGap = 8;
const QColor kTickGreen{62, 178, 72};
const QColor kCrossGrey{176, 176, 176};

}  // namespace

TickCross::TickCross(const QString& label, QWidget* parent) : QPushButton(label, parent) {
    setAccessibleName(label);
    setCheckable(true);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    QFont shown = font();
    shown.setPixelSize(18);
    setFont(shown);
    resize(sizeHint());
    // The shown state is the owner's to set: a click only asks.
    connect(this, &QPushButton::clicked, this, [this](bool checkedNow) {
        setChecked(!checkedNow);
        emit choiceAsked(checkedNow);
    });
}

void TickCross::showTick(bool tick) {
    setChecked(tick);
}

QSize TickCross::sizeHint() const {
    const QFontMetrics metrics(font());
    const int textWidth = text().isEmpty() ? 0 : kGap + metrics.horizontalAdvance(text());
    return {kMark + textWidth + 2, std::max(kMark, metrics.height()) + 4};
}

void TickCross::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const QRectF mark(1, (height() - kMark) / 2.0, kMark, kMark);
    QColor fill = isChecked() ? kTickGreen : kCrossGrey;
    if (!enabled) fill = fill.lighter(135);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(mark);
    QPen pen(Qt::white, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QPointF o = mark.topLeft();
    if (isChecked()) {
        painter.drawPolyline(
            QPolygonF({o + QPointF(4.5, 9.5), o + QPointF(7.5, 12.5), o + QPointF(13.5, 5.5)}));
    } else {
        painter.drawLine(o + QPointF(5.5, 5.5), o + QPointF(12.5, 12.5));
        painter.drawLine(o + QPointF(5.5, 12.5), o + QPointF(12.5, 5.5));
    }
    if (text().isEmpty()) return;
    painter.setPen(enabled ? kTextDark : kTextSoft);
    painter.drawText(QRectF(mark.right() + kGap, 0, width() - mark.right() - kGap, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace zorvane::ui
