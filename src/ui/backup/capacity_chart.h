#pragma once

// One capacity chart of the page: the tile of the chart picture for the last reading.

#include <QWidget>

#include "backup/box_capacity.h"

namespace zorvane::ui {

class CapacityChart : public QWidget {
    Q_OBJECT
public:
    CapacityChart(const QString& name, QWidget* parent);

    void showReading(const CapacityDisplay& display);
    ChartTile tile() const { return tile_; }
    bool unlimited() const { return unlimited_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartTile tile_;
    bool unlimited_ = false;
};

}  // namespace zorvane::ui
