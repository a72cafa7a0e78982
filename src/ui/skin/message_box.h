#pragma once

// The message box of our look: modal on `parent`, titled "泽瓦管家".

#include <QString>

class QWidget;

namespace zorvane::ui {

// One line and "确定".
void ShowMessage(QWidget* parent, const QString& text);
// A yes/no question ("是" / "否"); true for "是".
bool AskYesNo(QWidget* parent, const QString& text);

}  // namespace zorvane::ui
