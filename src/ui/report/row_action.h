#pragma once

// The three things a row of the error report offers, left to right.

#include <QString>

namespace zorvane::ui {

enum class RowAction { Retry, Ignore, Locate };
inline constexpr int kRowActionCount = 3;

inline QString RowActionText(RowAction action) {
    switch (action) {
        case RowAction::Retry:
            return QStringLiteral("重试");
        case RowAction::Ignore:
            return QStringLiteral("忽略");
        default:
            return QStringLiteral("打开");
    }
}

}  // namespace zorvane::ui
