#pragma once

// A tick/cross pair with its label: the tick shows while the choice is on, the cross while
// it is off. Checked means the tick shows; a click asks for the other state and the owner
// shows what the core made of it.

#include <QPushButton>

namespace zorvane::ui {

class TickCross : public QPushButton {
    Q_OBJECT
public:
    TickCross(const QString& label, QWidget* parent = nullptr);

    void showTick(bool tick);
    bool tickShown() const { return isChecked(); }

    QSize sizeHint() const override;

signals:
    // `tick`: the state asked for (the opposite of the one shown when clicked).
    void choiceAsked(bool tick);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zorvane::ui
