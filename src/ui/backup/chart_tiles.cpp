#include "ui/backup/chart_tiles.h"

#include <QPainter>

namespace zorvane::ui {
namespace {

const QColor kUsedColour{255, 150, 60};
const QColor kFreeColour{70, 160, 230};

void DrawRing(QPainter& painter, QRectF area, double freePercent) {
    const QRectF ring = area.adjusted(14, 14, -14, -14);
    QPen pen(kUsedColour, 18, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(pen);
    painter.drawArc(ring, 0, 360 * 16);
    pen.setColor(kFreeColour);
    painter.setPen(pen);
    // Clockwise from the top.
    painter.drawArc(ring, 90 * 16, -static_cast<int>(freePercent / 100.0 * 360 * 16));
}

}  // namespace

double ChartTiles::PercentOf(ChartTile tile) {
    if (tile.row == 0) return tile.column / 10.0;
    if (tile.column == 9) return tile.row * 10.0;
    return (tile.row - 1) * 10 + tile.column + 1;
}

const QPixmap& ChartTiles::Grid() {
    static const QPixmap grid = [] {
        QPixmap picture(kTile * kColumns, kTile * kRows);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                DrawRing(painter, Area({column, row}), PercentOf({column, row}));
        return picture;
    }();
    return grid;
}

QRect ChartTiles::Area(ChartTile tile) {
    return QRect(tile.column * kTile, tile.row * kTile, kTile, kTile);
}

QPixmap ChartTiles::Unlimited() {
    QPixmap picture(kTile, kTile);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawRing(painter, QRectF(0, 0, kTile, kTile), 100);
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(kFreeColour);
    painter.drawText(QRectF(0, 0, kTile, kTile), Qt::AlignCenter, QStringLiteral("∞"));
    return picture;
}

}  // namespace zorvane::ui
