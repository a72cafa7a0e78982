#pragma once

// Observers of the core are called on worker threads; a window changes only on its own.
// The call is queued to `window`'s thread and dropped if the window is gone by then.

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace zorvane::ui {

template <typename Call>
void OnUiThread(QObject* window, Call&& call) {
    QMetaObject::invokeMethod(window, std::forward<Call>(call), Qt::QueuedConnection);
}

}  // namespace zorvane::ui
