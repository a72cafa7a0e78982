#include "ui/cloud/cloud_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace zorvane::ui {
namespace {

const QColor kFolderYellow{240, 190, 70};
const QColor kFolderEdge{196, 146, 40};
const QColor kGreyFolder{190, 190, 190};
const QColor kCrossRed{220, 50, 40};

// A folder on a 16-unit grid: its tab, its back, and its front flap (raised when open).
void DrawFolder(QPainter& painter, QColor fill, QColor edge, bool open) {
    painter.setPen(QPen(edge, 0.8));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    painter.setBrush(fill.darker(110));
    painter.drawPath(back);
    QPainterPath front;
    if (open) {
        front.moveTo(3.5, 7.5);
        front.lineTo(15.5, 7.5);
        front.lineTo(13.5, 13.5);
        front.lineTo(1.5, 13.5);
    } else {
        front.addRect(QRectF(1.5, 6.5, 13, 7));
    }
    front.closeSubpath();
    painter.setBrush(fill);
    painter.drawPath(front);
}

void DrawDocument(QPainter& painter) {
    painter.setPen(QPen(QColor(120, 130, 145), 0.8));
    painter.setBrush(Qt::white);
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(10, 1.5);
    sheet.lineTo(12.5, 4);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    painter.drawPath(sheet);
    painter.setPen(QPen(QColor(150, 170, 200), 0.8));
    for (double y : {6.0, 8.5, 11.0}) painter.drawLine(QPointF(5.5, y), QPointF(10.5, y));
}

void DrawCross(QPainter& painter, QRectF area, double width) {
    painter.setPen(QPen(kCrossRed, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(area.topLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomLeft());
}

}  // namespace

QPixmap CloudIconPicture(CloudIcon icon, int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    switch (icon) {
        case CloudIcon::ClosedFolder:
            DrawFolder(painter, kFolderYellow, kFolderEdge, false);
            break;
        case CloudIcon::OpenFolder:
            DrawFolder(painter, kFolderYellow, kFolderEdge, true);
            break;
        case CloudIcon::CrossedFolder:
            DrawFolder(painter, kGreyFolder, kGreyFolder.darker(130), false);
            DrawCross(painter, QRectF(5, 6.5, 6, 6), 1.6);
            break;
        case CloudIcon::Document:
            DrawDocument(painter);
            break;
        case CloudIcon::RedCross:
            DrawCross(painter, QRectF(3.5, 3.5, 9, 9), 2.4);
            break;
    }
    return picture;
}

CloudIcon CloudIconOf(const CloudEntry& entry) {
    if (entry.folder) return entry.status != 0 ? CloudIcon::ClosedFolder : CloudIcon::CrossedFolder;
    return entry.status != 0 ? CloudIcon::Document : CloudIcon::RedCross;
}

QIcon CloudEntryIcon(const CloudEntry& entry) {
    QIcon icon;
    const CloudIcon shown = CloudIconOf(entry);
    for (int size : {16, 32}) {
        icon.addPixmap(CloudIconPicture(shown, size), QIcon::Normal);
        icon.addPixmap(CloudIconPicture(
                           shown == CloudIcon::ClosedFolder ? CloudIcon::OpenFolder : shown, size),
                       QIcon::Selected);
    }
    return icon;
}

}  // namespace zorvane::ui
