#pragma once

// The update dialog's animation: the frames of the transfer strip in the order
// 0, 1, 2, 3, 0 ... while the dialog checks or downloads.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace zorvane::ui {

class TransferAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TransferAnimation(QWidget* parent = nullptr);

    // From the first frame on.
    void start();
    void stop();
    int frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap strip_;
    QTimer timer_;
    int frame_ = 0;
};

}  // namespace zorvane::ui
