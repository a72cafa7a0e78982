#pragma once

// The page's progress bars: a strip 20 pixels high put together from a bar picture of
// 340 × 40 (the empty bar above, the full bar below): its left cap, its middle column
// stretched and its right cap, the full bar's over the filled share, and "%d%%" in the
// middle.

#include <QProgressBar>

namespace zorvane::ui {

class BarStrip : public QProgressBar {
    Q_OBJECT
public:
    static constexpr int kHeight = 20;

    BarStrip(const QString& name, QWidget* parent);

    // The bar picture: the empty bar in rows 0 to 19, the full bar in rows 20 to 39.
    static const QPixmap& Picture();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zorvane::ui
