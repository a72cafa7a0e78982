#pragma once

// The update controller's observer for a window: each view is copied and handed to the
// window on its own thread.

#include <QObject>
#include <functional>
#include <utility>

#include "ui/ui_thread.h"
#include "update/update_flow.h"

namespace zorvane::ui {

class UpdateRelay : public UpdateObserver {
public:
    UpdateRelay(QObject* window, std::function<void(const UpdateView&)> apply)
        : window_(window), apply_(std::move(apply)) {}

    void show(const UpdateView& view) override {
        OnUiThread(window_, [apply = apply_, view] { apply(view); });
    }

private:
    QObject* const window_;
    const std::function<void(const UpdateView&)> apply_;
};

}  // namespace zorvane::ui
