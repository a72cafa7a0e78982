#pragma once

// An edit box that shows its hint as grey text of its own until the user comes to it:
// pressing or focusing it clears the hint, leaving it empty brings the hint back. A
// password box shows its hint readable and what is typed as black circles.

#include <QLineEdit>

namespace zorvane::ui {

class PlaceholderEdit : public QLineEdit {
    Q_OBJECT
public:
    // `placeholder` is also the box's name for readers, whatever it holds.
    PlaceholderEdit(const QString& placeholder, bool password, QWidget* parent = nullptr);

    bool showsPlaceholder() const { return showsPlaceholder_; }
    // Real input; the placeholder reads as an empty box.
    QString input() const { return showsPlaceholder_ ? QString() : text(); }
    // Puts `text` in as real input, or the placeholder when it is empty.
    void setInput(const QString& text);
    // The hint again when the box is empty or holds nothing but the hint's word.
    void restorePlaceholderIfEmpty();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPlaceholder();
    void clearPlaceholder();

    const QString placeholder_;
    const bool password_;
    bool showsPlaceholder_ = false;
};

}  // namespace zorvane::ui
