#include "ui/report/row_actions.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPainter>

#include "ui/report/error_row_delegate.h"
#include "ui/skin/hover_button.h"

namespace zorvane::ui {

RowActions::RowActions(QAbstractItemView* view, int column)
    : QWidget(view->viewport()), view_(view), column_(column) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < kRowActionCount; ++i) {
        const auto action = static_cast<RowAction>(i);
        auto* button = new HoverButton(RowActionText(action), ButtonLook::Link, this);
        button->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(button, 1, Qt::AlignCenter);
        connect(button, &QPushButton::clicked, this, [this, action] { emit triggered(action); });
    }
    hide();
}

// Covers the labels the row draws beneath, in the current row's colour.
void RowActions::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), kCurrentRowColour);
}

void RowActions::follow() {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid()) {
        hide();
        return;
    }
    const QRect cell = view_->visualRect(current.siblingAtColumn(column_));
    if (!cell.isValid()) {
        hide();
        return;
    }
    setGeometry(cell.adjusted(0, 1, 0, -1));
    show();
    raise();
}

}  // namespace zorvane::ui
