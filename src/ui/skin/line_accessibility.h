#pragma once

// A line of text that carries a fixed accessible name ("消息", "结果", "状态") shows its
// changing text as the accessible description: Qt's own label hands out only the
// name once one is set, and the end-to-end tests read what the line says.

namespace zorvane::ui {

// Installs the accessibility factory for such labels; labels without a name keep Qt's.
void ExposeNamedLines();

}  // namespace zorvane::ui
