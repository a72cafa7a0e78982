#pragma once

// The buttons of our windows, drawn by us with a look for each use. They stay
// QPushButtons, so keyboard, screen readers and tests treat them as any button; a button
// without a text (a window glyph) carries its name for them.

#include <QPushButton>

namespace zorvane::ui {

enum class ButtonLook {
    Primary,    // filled with the brand colour: the one action of a dialog
    Secondary,  // outlined: the other choices
    Link,       // blue text, underlined under the mouse
    Tab,        // a tab of the main window's header (checkable)
    Toggle,     // a tick box with its text (checkable)
    Glyph,      // a window button: a drawn sign, its name only for tooltips and readers
    HeaderText  // white text on the header
};

enum class Glyph { None, Minimise, Maximise, Restore, Close, Menu };

class HoverButton : public QPushButton {
    Q_OBJECT
public:
    HoverButton(const QString& text, ButtonLook look, QWidget* parent = nullptr);
    // A window button: `name` is what readers and the tooltip say.
    HoverButton(Glyph glyph, const QString& name, QWidget* parent = nullptr);

    // Glyph buttons on a dark header draw in white.
    void setOnDark(bool onDark) {
        onDark_ = onDark;
        update();
    }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void drawGlyph(class QPainter& painter, QRectF area, QColor colour) const;

    const ButtonLook look_;
    const Glyph glyph_ = Glyph::None;
    bool hovered_ = false;
    bool onDark_ = false;
};

}  // namespace zorvane::ui
