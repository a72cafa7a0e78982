#include "ui/settings/config_page.h"

#include <QPainter>

namespace zorvane::ui {
namespace {

constexpr int kSeparatorMargin = 60;

}  // namespace

ConfigPage::ConfigPage(QWidget* parent) : QWidget(parent) {
    resize(kDesignedSize);
}

QLabel* ConfigPage::addText(const QString& text, TextRole role, int x, int y) {
    auto* label = new QLabel(text, this);
    QFont font = label->font();
    font.setPixelSize(role == TextRole::Section || role == TextRole::Title ? 22 : 18);
    label->setFont(font);
    const QColor colour = role == TextRole::Section ? kSectionBlue
                          : role == TextRole::Title ? kTitleGrey
                          : role == TextRole::Note  ? kNoteOrange
                                                    : kDescriptionGrey;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->adjustSize();
    label->move(x, y);
    return label;
}

QLabel* ConfigPage::addSeparator(int x, int y) {
    QLabel* line = addText(QString(300, QLatin1Char('-')), TextRole::Description, x, y);
    separators_.push_back(line);
    layOut();
    return line;
}

void ConfigPage::anchorRight(QWidget* widget, int fromRight) {
    rightAnchored_.emplace_back(widget, fromRight);
    layOut();
}

void ConfigPage::layOut() {
    for (QLabel* line : separators_) line->resize(width() - kSeparatorMargin, line->height());
    for (const auto& [widget, fromRight] : rightAnchored_)
        widget->move(width() - fromRight, widget->y());
}

void ConfigPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

void ConfigPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

}  // namespace zorvane::ui
