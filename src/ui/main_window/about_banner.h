#pragma once

// The about dialog's banner, drawn by us; a click opens the web site's home page.

#include <QUrl>
#include <QWidget>

namespace zorvane::ui {

class AboutBanner : public QWidget {
    Q_OBJECT
public:
    AboutBanner(QUrl homePage, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QUrl homePage_;
};

}  // namespace zorvane::ui
