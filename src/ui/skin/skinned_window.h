#pragma once

// A borderless window of our own look: its background, a soft shadow around it where the
// desktop composites windows (a thin frame where it does not), dragged by its background
// and still minimised, moved and closed like any window. The content goes on `body()`,
// which has the size the window was designed at.

#include <QDialog>
#include <QPoint>

namespace zorvane::ui {

class SkinnedWindow : public QDialog {
    Q_OBJECT
public:
    SkinnedWindow(QSize bodySize, QColor background, QWidget* parent = nullptr);

    QWidget* body() const { return body_; }
    // Presses in the top `height` pixels drag the window; 0 (the default): anywhere on the
    // background.
    void setDragBand(int height) { dragBand_ = height; }
    // Shows or hides the shadow (a maximised window has none) and resizes the body to fit.
    void setShadowShown(bool shown);
    int shadowMargin() const { return shadowShown_ ? margin_ : 0; }
    // Centred on the screen the window is on.
    void centre();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Escape does not close our dialogs; closing is always one of their buttons.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool inDragArea(QPoint windowPosition) const;

    QWidget* body_;
    QColor background_;
    const int margin_;
    bool shadowShown_ = true;
    int dragBand_ = 0;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace zorvane::ui
