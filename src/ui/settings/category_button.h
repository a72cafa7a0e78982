#pragma once

// One of the settings container's five categories on its left: white with a blue bar when
// chosen, the container's grey otherwise.

#include <QPushButton>

namespace zorvane::ui {

class CategoryButton : public QPushButton {
    Q_OBJECT
public:
    CategoryButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

}  // namespace zorvane::ui
