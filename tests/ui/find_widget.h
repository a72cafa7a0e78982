#pragma once

// Controls found as a user or a screen reader finds them: by their accessible name.

#include <QApplication>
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

}  // namespace zorvane::ui
