#pragma once

// A status shown under a folder tree as a picture: a sign and the words drawn together.
// Readers get the words as the picture's name.

#include <QLabel>

namespace zorvane::ui {

enum class StatusSign { Notice, Warning };

class StatusPicture : public QLabel {
    Q_OBJECT
public:
    StatusPicture(const QString& text, StatusSign sign, QSize size, QWidget* parent = nullptr);
};

}  // namespace zorvane::ui
