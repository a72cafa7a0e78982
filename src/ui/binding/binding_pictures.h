#pragma once

// The binding's pictures, drawn here at the size asked for.

#include <QPixmap>
#include <QSize>

namespace zorvane::ui {

// This computer and the box on one network: what the user makes ready before binding.
QPixmap ConnectionPicture(QSize size);
// The box list when discovery found no box: an empty outline of a box and a lens.
QPixmap NoBoxPicture(QSize size);

}  // namespace zorvane::ui
