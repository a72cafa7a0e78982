#pragma once

// Controls found as a user or a screen reader finds them, by their accessible name, and
// waits for what the windows show. QTRY_* report to QTest only, so gtest waits with these.

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace zorvane::ui {

template <typename T = QWidget>
T* Named(const QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>())
        if (widget->accessibleName() == name) return widget;
    return nullptr;
}

// A shown top-level window by its object name.
inline QWidget* ShownWindow(const QString& objectName) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == objectName) return window;
    return nullptr;
}

// Until `condition` holds, the windows' events handled meanwhile; false when it still does
// not after `patienceMs`.
template <typename Condition>
bool WaitUntil(Condition condition, int patienceMs = 5000) {
    return QTest::qWaitFor(condition, patienceMs);
}

}  // namespace zorvane::ui
