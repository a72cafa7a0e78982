#pragma once

// A page that has nothing to show yet, or holds the place of one that comes later: the
// window's background and a quiet line with the page's name.

#include <QWidget>

namespace zorvane::ui {

class EmptyPage : public QWidget {
    Q_OBJECT
public:
    // `tabText` names the page: its accessible name is `tabText` + "页".
    EmptyPage(const QString& tabText, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString tabText_;
};

}  // namespace zorvane::ui
