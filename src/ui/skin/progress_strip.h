#pragma once

// The thin strip under a login or binding that shows how far it is, in percent.

#include <QProgressBar>

namespace zorvane::ui {

class ProgressStrip : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressStrip(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zorvane::ui
