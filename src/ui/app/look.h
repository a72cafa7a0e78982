#pragma once

class QApplication;

namespace zorvane::ui {

// The font every text is shown in (a CJK face, so Chinese never falls back to boxes), the
// style and the window icon.
void ApplyLook(QApplication& app);

}  // namespace zorvane::ui
