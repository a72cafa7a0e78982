#pragma once

// Pictures every window shares, drawn here at the size asked for so they stay sharp on
// any screen.

#include <QIcon>
#include <QPixmap>

namespace zorvane::ui {

// The program's mark: a blue tile with the box drawn on it. Window and tray icon.
QIcon AppIcon();
QPixmap BrandMark(int size);

QPixmap NoticePicture(int size);    // "i" in a blue disc
QPixmap QuestionPicture(int size);  // "?" in a blue disc
QPixmap WarningPicture(int size);   // "!" in an orange triangle
QPixmap DonePicture(int size);      // a tick in a green disc

}  // namespace zorvane::ui
