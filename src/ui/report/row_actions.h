#pragma once

// The current row's actions as real buttons, laid over the row's action cell, so the
// keyboard and screen readers reach them as they reach any button.

#include <QWidget>

#include "ui/report/row_action.h"

class QAbstractItemView;

namespace zorvane::ui {

class RowActions : public QWidget {
    Q_OBJECT
public:
    // Lives on `view`'s viewport and follows its current row in `column`.
    RowActions(QAbstractItemView* view, int column);

    // Over the current row, or hidden when there is none.
    void follow();

protected:
    void paintEvent(QPaintEvent* event) override;

signals:
    void triggered(zorvane::ui::RowAction action);

private:
    QAbstractItemView* const view_;
    const int column_;
};

}  // namespace zorvane::ui
