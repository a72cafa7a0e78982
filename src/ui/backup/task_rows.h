#pragma once

// A task panel of the page: its task line, its bar and the line under the bar.

#include <QLabel>

#include "ui/backup/bar_strip.h"

namespace zorvane::ui {

class TaskRows {
public:
    TaskRows(QLabel* task, BarStrip* bar, QLabel* line) : task_(task), bar_(bar), line_(line) {}

    void showTask(const QString& text) { task_->setText(text); }
    void showProgress(int percent, const QString& line) {
        bar_->setValue(percent);
        bar_->show();
        line_->setText(line);
        line_->show();
    }
    void hideProgress() {
        bar_->hide();
        line_->hide();
    }

private:
    QLabel* task_;
    BarStrip* bar_;
    QLabel* line_;
};

}  // namespace zorvane::ui
