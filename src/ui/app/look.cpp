#include "ui/app/look.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

#include "ui/skin/artwork.h"
#include "ui/skin/button_accessibility.h"
#include "ui/skin/colors.h"
#include "ui/skin/line_accessibility.h"

namespace zorvane::ui {

void ApplyIcon(QApplication& app) { app.setWindowIcon(AppIcon()); }

void ApplyLook(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(13);
    font.setStyleHint(QFont::SansSerif);
    app.setFont(font);
    QPalette palette = app.palette();
    palette.setColor(QPalette::WindowText, kTextDark);
    palette.setColor(QPalette::Text, kTextDark);
    palette.setColor(QPalette::Highlight, kAccent);
    app.setPalette(palette);
    ExposeNamedLines();
    ExposePushButtons();
}

}  // namespace zorvane::ui
