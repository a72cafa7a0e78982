#pragma once

class QApplication;

namespace zorvane::ui {

// The font every text is shown in (a CJK face, so Chinese never falls back to boxes) and
// the style.
void ApplyLook(QApplication& app);
// The windows' icon, drawn at every size a desktop asks for: a window shown before it
// takes it when it comes.
void ApplyIcon(QApplication& app);

}  // namespace zorvane::ui
