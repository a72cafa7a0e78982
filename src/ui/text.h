#pragma once

// The core speaks UTF-8 bytes, the widgets QString: the two meet only here.

#include <QString>
#include <string>
#include <string_view>

namespace zorvane::ui {

inline QString Q(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace zorvane::ui
